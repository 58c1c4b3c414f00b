/*
 * Checks byte-range resume handling for one URL whose body is Pacote: a full fetch supplies the
 * validators, a table of Range and If-Range requests is checked for status, body, Content-Range
 * and ETag, and finally the file is rewritten so that a stale ETag must bring back the whole new
 * file.
 */
#include "support/Retomada.h"

#include "support/Arquivos.h"
#include "support/Curl.h"

#include <gtest/gtest.h>

namespace suporte {

void ConfereRetomada(const QString& Url, const QByteArray& Pacote, const QString& Arquivo) {
    const qint64 tamanho = Pacote.size();
    // For a 10-byte package, meio is 5 and doMeio is "bytes=5-", a range with an open end.
    const qint64 meio = tamanho / 2;
    const QByteArray doMeio = "bytes=" + QByteArray::number(meio) + "-";

    // Each header becomes a -H pair placed before the URL.
    const auto pede = [&](const QStringList& cabecalhos) {
        QStringList opcoes;
        for (const QString& c : cabecalhos) {
            opcoes << "-H" << c;
        }
        return BuscaComCurl(Url, opcoes);
    };

    const RespostaCurl inteiro = pede({});
    EXPECT_EQ(inteiro.status, 200);
    const QByteArray etag = inteiro.Cabecalho("ETag");
    const QByteArray modificado = inteiro.Cabecalho("Last-Modified");
    // Expects a strong ETag in quotes and an HTTP date ending in GMT, the forms If-Range later
    // sends back.
    EXPECT_TRUE(etag.startsWith('"') && etag.endsWith('"')) << etag.toStdString();
    EXPECT_TRUE(modificado.endsWith(" GMT")) << modificado.toStdString();
    EXPECT_EQ(inteiro.Cabecalho("Accept-Ranges"), "bytes");

    // In this table, a mismatched If-Range tag and a multi-range request both expect the whole
    // file with status 200.
    const struct {
        const char* caso;
        QStringList cabecalhos;
        int status;
        QByteArray corpo;
        QByteArray faixa; // Content-Range
    } casos[] = {
        {"the rest",
         {"Range: " + doMeio},
         206,
         Pacote.mid(meio),
         "bytes " + QByteArray::number(meio) + "-" + QByteArray::number(tamanho - 1) + "/" +
             QByteArray::number(tamanho)},
        {"the rest, same tag",
         {"Range: " + doMeio, "If-Range: " + QString::fromLatin1(etag)},
         206,
         Pacote.mid(meio),
         {}},
        {"the rest, same date",
         {"Range: bytes=5-9", "If-Range: " + QString::fromLatin1(modificado)},
         206,
         Pacote.mid(5, 5),
         "bytes 5-9/" + QByteArray::number(tamanho)},
        {"another file's tag", {"Range: " + doMeio, "If-Range: \"outro\""}, 200, Pacote, {}},
        {"the last bytes", {"Range: bytes=-10"}, 206, Pacote.right(10), {}},
        {"past the end",
         {"Range: bytes=" + QString::number(tamanho) + "-"},
         416,
         {},
         "bytes */" + QByteArray::number(tamanho)},
        {"end beyond the file", {"Range: bytes=10-99999999"}, 206, Pacote.mid(10), {}},
        {"several ranges", {"Range: bytes=0-0,2-2,4-4"}, 200, Pacote, {}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.caso);
        const RespostaCurl resposta = pede(caso.cabecalhos);
        EXPECT_EQ(resposta.status, caso.status);
        EXPECT_TRUE(resposta.corpo == caso.corpo) << resposta.corpo.size() << " bytes";
        // An empty faixa in a case leaves Content-Range unchecked.
        if (!caso.faixa.isEmpty()) {
            EXPECT_EQ(resposta.Cabecalho("Content-Range"), caso.faixa);
        }
        // Answers with status 416 are exempt from the ETag comparison.
        if (caso.status != 416) {
            EXPECT_EQ(resposta.Cabecalho("ETag"), etag);
        }
    }

    // A file that changed has other validators: a resume with the old ones
    // gets the whole new file.
    GravaArquivo(Arquivo, "novo pacote");
    // The range starts at 3, but the stale tag must make the server send all 11 bytes of "novo
    // pacote" with status 200.
    const RespostaCurl novo = pede({"Range: bytes=3-", "If-Range: " + QString::fromLatin1(etag)});
    EXPECT_EQ(novo.status, 200);
    EXPECT_EQ(novo.corpo, QByteArray("novo pacote"));
    EXPECT_NE(novo.Cabecalho("ETag"), etag);
}

} // namespace suporte
