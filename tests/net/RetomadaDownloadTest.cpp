// The pieces a continued transfer decides with: the range of a partial
// answer, the validator of an answer, the note kept beside a partial file,
// and the percentage of counts past 4 GiB.
#include "net/RetomadaDownload.h"

#include "net/OrvHTTPClient.h"
#include "support/Arquivos.h"
#include "support/Sandbox.h"

#include <QFile>
#include <gtest/gtest.h>
#include <limits>

using suporte::Sandbox;

namespace {

// Built from 1024LL so every product of GiB is computed in 64 bits; 5 * GiB, about 5.4e9, would
// not fit in a 32-bit int.
constexpr qint64 GiB = 1024LL * 1024 * 1024;

// Wraps the headers in a 200 answer with nothing else set, so ValidadorDaResposta decides from the
// headers under test alone.
TOrvHTTPResponse Resposta(const TNetHeaders& Cabecalhos) {
    TOrvHTTPResponse resposta;
    resposta.StatusCode = 200;
    resposta.Headers = Cabecalhos;
    return resposta;
}

} // namespace

TEST(LeContentRange, TakesOnlyAConsistentByteRangeWithItsTotal) {
    const struct {
        const char* valor;
        std::optional<TFaixaConteudo> faixa;
    } casos[] = {
        {"bytes 1000-1999/2000", TFaixaConteudo{1000, 1999, 2000}},
        {"  BYTES 0-0/1 ", TFaixaConteudo{0, 0, 1}},
        // Past 4 GiB.
        {"bytes 5368709120-6442450943/6442450944", TFaixaConteudo{5 * GiB, 6 * GiB - 1, 6 * GiB}},
        {"bytes 1000-1999/*", std::nullopt},
        {"bytes */2000", std::nullopt},
        {"bytes 2000-1999/2000", std::nullopt},
        {"bytes 1000-2000/2000", std::nullopt},
        {"bytes -1-5/10", std::nullopt},
        {"items 0-1/2", std::nullopt},
        {"bytes 0-99999999999999999999/99999999999999999999", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.valor);
        const std::optional<TFaixaConteudo> faixa = LeContentRange(QString::fromLatin1(caso.valor));
        // ASSERT ends the test on a mismatch, so caso.faixa is dereferenced below only when both
        // sides hold a range.
        ASSERT_EQ(faixa.has_value(), caso.faixa.has_value());
        if (faixa) {
            EXPECT_EQ(faixa->Inicio, caso.faixa->Inicio);
            EXPECT_EQ(faixa->Fim, caso.faixa->Fim);
            EXPECT_EQ(faixa->Total, caso.faixa->Total);
        }
    }
}

// Results round down: 999 of 1000 is 99 and 5 GiB - 1 of 5 GiB is 99, never 100. Counts at or past
// the size give 100. A size of zero or less, or a negative count, gives 0. For the last two cases
// atual * 100 does not fit in qint64. Maximo is odd, so Maximo / 2 is just under half, giving 49.
TEST(PercentualDe, IsExactForCountsPastTheThirtyTwoBitRange) {
    constexpr qint64 Maximo = std::numeric_limits<qint64>::max();
    const struct {
        qint64 atual;
        qint64 tamanho;
        int percentual;
    } casos[] = {
        {0, 1000, 0},
        {999, 1000, 99},
        {1000, 1000, 100},
        {1500, 1000, 100},
        {10, -1, 0},
        {10, 0, 0},
        {-5, 1000, 0},
        {3 * GiB, 6 * GiB, 50},
        {5 * GiB - 1, 5 * GiB, 99},
        {4 * GiB + 1, 8 * GiB, 50},
        {2 * GiB + 7, 4 * GiB, 50},
        {Maximo / 2, Maximo, 49},
        {Maximo - 1, Maximo, 99},
    };
    for (const auto& caso : casos) {
        // Both counts go into the trace so a failing row can be told apart.
        SCOPED_TRACE(testing::Message() << caso.atual << " de " << caso.tamanho);
        EXPECT_EQ(PercentualDe(caso.atual, caso.tamanho), caso.percentual);
    }
}

// A strong ETag wins over Last-Modified. A weak "W/" tag gives way to the date, and alone it gives
// nothing. Accept-Ranges must list bytes, in any case and anywhere in the list. With no
// Accept-Ranges, or with "none" alone, there is no validator. A 602-character tag is refused.
TEST(ValidadorDaResposta, NeedsRangesAndAStrongTagOrADate) {
    const QString data = QStringLiteral("Sun, 13 Dec 2026 10:00:00 GMT");
    const struct {
        const char* nome;
        TNetHeaders cabecalhos;
        std::optional<TValidador> validador;
    } casos[] = {
        {"etiqueta forte",
         {{"Accept-Ranges", "bytes"}, {"ETag", "\"v1\""}, {"Last-Modified", data}},
         TValidador{"ETag", "\"v1\""}},
        {"só a data",
         {{"Accept-Ranges", "none, Bytes"}, {"Last-Modified", data}},
         TValidador{"Last-Modified", data}},
        {"etiqueta fraca cede à data",
         {{"Accept-Ranges", "bytes"}, {"ETag", "W/\"v1\""}, {"Last-Modified", data}},
         TValidador{"Last-Modified", data}},
        {"etiqueta fraca sozinha", {{"Accept-Ranges", "bytes"}, {"ETag", "W/\"v1\""}}, std::nullopt},
        {"sem faixas", {{"ETag", "\"v1\""}}, std::nullopt},
        {"faixas recusadas", {{"Accept-Ranges", "none"}, {"ETag", "\"v1\""}}, std::nullopt},
        {"sem validador", {{"Accept-Ranges", "bytes"}}, std::nullopt},
        {"validador enorme",
         {{"Accept-Ranges", "bytes"}, {"ETag", "\"" + QString(600, 'a') + "\""}},
         std::nullopt},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Comparing optionals checks both presence and value, so a row expecting nullopt fails if
        // any validator comes back.
        EXPECT_EQ(ValidadorDaResposta(Resposta(caso.cabecalhos)), caso.validador);
    }
}

TEST(NotaDeRetomada, BelongsToItsAddressAndRefusesAnythingElse) {
    const QString url = QStringLiteral("http://127.0.0.1/download.asp?sistema=KTR&app=token-secreto");
    const TValidador validador{QStringLiteral("ETag"), QStringLiteral("\"abc\"")};
    // The note is built from the URL, query token included, and the validator; reading it back
    // with the same URL must return the validator.
    const QByteArray nota = TextoDaNota(url, validador);
    // The day's token is kept nowhere in the clear.
    EXPECT_FALSE(nota.contains("token-secreto"));
    EXPECT_EQ(LeNota(nota, url), validador);

    // Each row changes one thing: another URL (one character added), no bytes, the last byte cut,
    // an extra line, an unknown validator name, an empty validator, or 5000 bytes too many. Each
    // row must be refused.
    const struct {
        const char* nome;
        QByteArray texto;
        QString url;
    } recusadas[] = {
        {"outro endereço", nota, url + QStringLiteral("x")},
        {"vazia", QByteArray(), url},
        {"cortada", nota.left(nota.size() - 1), url},
        {"linha a mais", nota + "ETag: \"x\"\n", url},
        {"validador desconhecido", QByteArray(nota).replace("ETag:", "Etiq:"), url},
        {"validador vazio", QByteArray(nota).replace("\"abc\"", ""), url},
        {"enorme", nota + QByteArray(5000, 'x'), url},
    };
    for (const auto& caso : recusadas) {
        SCOPED_TRACE(caso.nome);
        EXPECT_FALSE(LeNota(caso.texto, caso.url).has_value());
    }
}

// Each row writes a partial file and its note, and prepara then alters one of them. The note lives
// at the file's name plus ".retomada", as the lambdas show. Resuming is allowed only when both are
// intact: refused are a missing note or file, an empty file, either one replaced by a symlink, and
// a file with a second hard link.
TEST(TArquivoParcial, ContinuesOnlyARegularFileOfItsOwnWithItsNote) {
    const QString url = QStringLiteral("http://127.0.0.1/pacote");
    const TValidador validador{QStringLiteral("ETag"), QStringLiteral("\"v1\"")};
    const struct {
        const char* nome;
        std::function<void(const QString& Arquivo)> prepara;
        bool continua;
    } casos[] = {
        {"arquivo e nota", [](const QString&) {}, true},
        {"sem nota", [](const QString& a) { QFile::remove(a + ".retomada"); }, false},
        {"arquivo vazio", [](const QString& a) { suporte::GravaArquivo(a, ""); }, false},
        {"sem arquivo", [](const QString& a) { QFile::remove(a); }, false},
        {"arquivo é um link",
         [](const QString& a) {
             // The file moves away and a symlink takes its old name, so the path still reaches the
             // same bytes but only through a link.
             const QString alvo = a + ".alvo";
             QFile::rename(a, alvo);
             QFile::link(alvo, a);
         },
         false},
        {"nota é um link",
         [](const QString& a) {
             const QString alvo = a + ".nota-alvo";
             QFile::rename(a + ".retomada", alvo);
             QFile::link(alvo, a + ".retomada");
         },
         false},
        {"arquivo com dois nomes",
         [](const QString& a) { ::link(QFile::encodeName(a), QFile::encodeName(a + ".2")); }, false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // A new folder for each row keeps the links and renames of one row from reaching the next.
        const QString arquivo = Sandbox::NovaPasta(QStringLiteral("parcial")) + QStringLiteral("/AT-KTR.EXE");
        const TArquivoParcial parcial(arquivo, url);
        {
            // Scoped so the QFile closes on leaving the block, before prepara renames or links the
            // file.
            QFile novo;
            parcial.AbreNovo(novo);
            // size() counts the literal's bytes, not its characters.
            ASSERT_EQ(novo.write("começo"), qint64(QByteArray("começo").size()));
            // The note is written after the data, as in a real transfer that has begun.
            parcial.AnotaInicio(validador);
        }
        caso.prepara(arquivo);
        QFile continuado;
        // On refusal the QFile must also stay closed, as checked below.
        const std::optional<TRetomada> retomada = parcial.AbreParaContinuar(continuado);
        ASSERT_EQ(retomada.has_value(), caso.continua);
        EXPECT_EQ(continuado.isOpen(), caso.continua);
        if (retomada) {
            EXPECT_EQ(retomada->Inicio, QByteArray("começo").size());
            EXPECT_EQ(retomada->Validador, validador);
            // The file must be positioned at its end, where the next bytes will be appended.
            EXPECT_EQ(continuado.pos(), retomada->Inicio);
        }
    }
}
