#include "db/SenhaConexao.h"

#include <QByteArray>

namespace {

constexpr qsizetype kColunasBase64 = 76;

// The value of one hexadecimal digit, or -1.
int DigitoHexa(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

} // namespace

QString CodificaSenha(const QString& Texto) {
    QByteArray hexa;
    for (const QChar caractere : Texto) {
        hexa += QByteArray::number(caractere.unicode(), 16).toUpper().rightJustified(2, '0');
    }
    const QByteArray base64 = hexa.toBase64();
    QByteArray linhas;
    for (qsizetype inicio = 0; inicio < base64.size(); inicio += kColunasBase64) {
        if (inicio > 0) {
            linhas += "\r\n";
        }
        linhas += base64.mid(inicio, kColunasBase64);
    }
    return QString::fromLatin1(linhas);
}

QString DecodificaSenha(const QString& Texto) {
    // Characters outside the Base64 alphabet (the line breaks among them) are
    // skipped by the decoder, as the systems that read this form do.
    const QByteArray hexa = QByteArray::fromBase64(Texto.toLatin1());
    QString senha;
    for (qsizetype i = 0; i + 1 < hexa.size(); i += 2) {
        const int alto = DigitoHexa(hexa[i]);
        const int baixo = DigitoHexa(hexa[i + 1]);
        if (alto < 0 || baixo < 0) {
            break;
        }
        senha += QChar(static_cast<char16_t>(alto * 16 + baixo));
    }
    return senha;
}
