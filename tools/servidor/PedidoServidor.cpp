/*
 * Helpers for the request path that sit beside the server library: escaping request text for the
 * log, masking the app token, accepting only plain file names, decoding percent escapes in place,
 * and spotting ambiguous body framing. Escapa is shared by both log functions, and none of the
 * functions keeps state.
 */
#include "PedidoServidor.h"

#include <QByteArray>
#include <QStringList>
#include <QUrl>
#include <algorithm>
#include <cstring>

namespace {

int ValorHexa(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QString Escapa(const QByteArray& Bytes) {
    QString texto;
    texto.reserve(Bytes.size());
    for (const char c : Bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // A backslash is escaped too, so a literal "\x41" in a request logs as "\x5cx41" and
        // cannot pass for an escape made here.
        if (byte < 0x20 || byte >= 0x7F || byte == '\\') {
            texto += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
        } else {
            texto += QLatin1Char(c);
        }
    }
    return texto;
}

} // namespace

QString TextoParaLog(const std::string& Texto) {
    return Escapa(QByteArray::fromStdString(Texto));
}

QString AlvoParaLog(const std::string& Alvo) {
    const QByteArray alvo = QByteArray::fromStdString(Alvo);
    const qsizetype interrogacao = alvo.indexOf('?');
    if (interrogacao < 0) {
        return Escapa(alvo);
    }
    // Only the part after the first "?" is split. Each name is percent-decoded before the
    // case-insensitive check, so "a%70p=XYZ" logs as "a%70p=***"; a part without "=" is kept.
    QList<QByteArray> partes = alvo.mid(interrogacao + 1).split('&');
    for (QByteArray& parte : partes) {
        const qsizetype igual = parte.indexOf('=');
        const QString nome = QUrl::fromPercentEncoding(parte.left(igual));
        if (igual >= 0 && nome.compare(QLatin1String("app"), Qt::CaseInsensitive) == 0) {
            parte = parte.left(igual + 1) + "***";
        }
    }
    return Escapa(alvo.left(interrogacao + 1) + partes.join('&'));
}

QString NomeNaPasta(const std::string& Nome) {
    const QString arquivo = QString::fromStdString(Nome);
    const bool simples = !arquivo.isEmpty() && !arquivo.startsWith(QLatin1Char('.')) &&
                         !arquivo.contains(QLatin1Char('/')) && !arquivo.contains(QLatin1String("..")) &&
                         !arquivo.contains(QChar(u'\0'));
    return simples ? arquivo : QString();
}

size_t DesfazEscapes(char* Texto) {
    const size_t tamanho = std::strlen(Texto);
    size_t escrito = 0;
    for (size_t lido = 0; lido < tamanho; ++lido) {
        // Needs two characters after "%", so a trailing "%4" is copied unchanged.
        if (Texto[lido] == '%' && lido + 2 < tamanho) {
            const int alto = ValorHexa(Texto[lido + 1]);
            const int baixo = ValorHexa(Texto[lido + 2]);
            const int valor = alto < 0 || baixo < 0 ? -1 : alto * 16 + baixo;
            // valor > 0 leaves both "%00" and malformed escapes (-1) as written, while "AT%2DKTR"
            // becomes "AT-KTR". escrito never passes lido, so no unread byte is overwritten.
            if (valor > 0) {
                Texto[escrito++] = static_cast<char>(valor);
                lido += 2;
                continue;
            }
        }
        Texto[escrito++] = Texto[lido];
    }
    Texto[escrito] = '\0';
    return escrito;
}

bool EnquadramentoAmbiguo(const std::string& Metodo, const CabecalhosPedido& Cabecalhos) {
    const auto chamado = [](const std::string& nome, const char* esperado) {
        return QByteArray::fromStdString(nome).compare(esperado, Qt::CaseInsensitive) == 0;
    };
    int tamanhos = 0;
    bool codificacao = false;
    bool corpo = false;
    for (const auto& [nome, valor] : Cabecalhos) {
        if (chamado(nome, "Transfer-Encoding")) {
            codificacao = true;
        } else if (chamado(nome, "Content-Length")) {
            ++tamanhos;
            // Any value that is not all digits, such as an empty one, "+5" or " 5", is ambiguous
            // at once.
            const bool numero = !valor.empty() && std::all_of(valor.begin(), valor.end(),
                                                              [](char c) { return c >= '0' && c <= '9'; });
            if (!numero) {
                return true;
            }
            // A value of zeros only, as in "000", counts as no body.
            corpo = corpo || valor.find_first_not_of('0') != std::string::npos;
        }
    }
    // Compared exactly, so only the upper-case method names count as carrying no body.
    const bool semCorpo = Metodo == "GET" || Metodo == "HEAD";
    return tamanhos > 1 || (tamanhos > 0 && codificacao) || (semCorpo && (codificacao || corpo));
}
