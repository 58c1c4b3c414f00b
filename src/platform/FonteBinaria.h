#pragma once

#include "platform/OrvExcecoes.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <memory>

class QFile;

namespace plataforma {

// A little-endian number at `pos` of bytes already read. Callers size their
// reads so that the number fits; one that does not raises instead of reading
// past the buffer.
template <typename T> T NumeroLE(const QByteArray& bytes, qint64 pos) {
    if (pos < 0 || pos + qint64(sizeof(T)) > bytes.size())
        throw EFormatoInvalido(QStringLiteral("Dados binários truncados"));
    return qFromLittleEndian<T>(bytes.constData() + pos);
}

// Text of UTF-16LE code units (an odd last byte is ignored).
QString TextoUtf16LE(const QByteArray& bytes);

// Byte ranges of a binary file, read by seeking so that a module of hundreds
// of megabytes is never loaded whole, or of bytes already in memory. Every
// range is checked against the size before anything is allocated.
class FonteBinaria {
public:
    // Raises EInOutError when the file cannot be opened.
    static FonteBinaria DeArquivo(const QString& arquivo);
    static FonteBinaria DeMemoria(QByteArray bytes, QString nome);

    FonteBinaria(FonteBinaria&&) noexcept;
    ~FonteBinaria();

    qint64 Tamanho() const { return FTamanho; }
    const QString& Nome() const { return FNome; }

    // The `tamanho` bytes at `deslocamento`. A range outside the file raises
    // EFormatoInvalido naming `oque`; a failed read raises EInOutError.
    QByteArray Le(qint64 deslocamento, qint64 tamanho, const QString& oque) const;

private:
    FonteBinaria(QString nome, QByteArray bytes, std::unique_ptr<QFile> arquivo, qint64 tamanho);
    QString FNome;
    QByteArray FBytes;
    std::unique_ptr<QFile> FArquivo;
    qint64 FTamanho = 0;
};

} // namespace plataforma
