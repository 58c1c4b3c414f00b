/*
 * Reads byte ranges from a file or from memory, and decodes UTF-16LE. The factory functions fix
 * the size once, from QFile::size or from the array's length. Le checks every range against that
 * size, then takes the bytes either with mid on the held array or with a seek and a read on the
 * open file.
 */
#include "platform/FonteBinaria.h"

#include <QFile>
#include <cerrno>

namespace plataforma {

QString TextoUtf16LE(const QByteArray& bytes) {
    QString texto;
    texto.reserve(bytes.size() / 2);
    // The loop stops when fewer than two bytes remain, so an odd last byte is dropped; 5 bytes
    // give two characters.
    for (qint64 pos = 0; pos + 1 < bytes.size(); pos += 2)
        texto.append(QChar(NumeroLE<quint16>(bytes, pos)));
    return texto;
}

FonteBinaria::FonteBinaria(QString nome, QByteArray bytes, std::unique_ptr<QFile> arquivo, qint64 tamanho)
    : FNome(std::move(nome)), FBytes(std::move(bytes)), FArquivo(std::move(arquivo)), FTamanho(tamanho) {}

FonteBinaria::FonteBinaria(FonteBinaria&&) noexcept = default;
FonteBinaria::~FonteBinaria() = default;

FonteBinaria FonteBinaria::DeArquivo(const QString& arquivo) {
    auto leitura = std::make_unique<QFile>(arquivo);
    if (!leitura->open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Não foi possível abrir o arquivo %1").arg(arquivo), errno);
    const qint64 tamanho = leitura->size();
    return FonteBinaria(arquivo, {}, std::move(leitura), tamanho);
}

FonteBinaria FonteBinaria::DeMemoria(QByteArray bytes, QString nome) {
    const qint64 tamanho = bytes.size();
    return FonteBinaria(std::move(nome), std::move(bytes), nullptr, tamanho);
}

QByteArray FonteBinaria::Le(qint64 deslocamento, qint64 tamanho, const QString& oque) const {
    // The length is compared with FTamanho - deslocamento so that no sum can overflow; with size
    // 100, offset 90 and length 20, the range is refused.
    if (deslocamento < 0 || tamanho < 0 || deslocamento > FTamanho || tamanho > FTamanho - deslocamento)
        throw EFormatoInvalido(QStringLiteral("%1 fora dos limites do arquivo %2").arg(oque, FNome));
    if (!FArquivo)
        return FBytes.mid(deslocamento, tamanho);
    QByteArray bytes;
    if (FArquivo->seek(deslocamento))
        bytes = FArquivo->read(tamanho);
    // A failed seek leaves bytes empty and a short read returns fewer bytes; both are reported as
    // the same read error.
    if (bytes.size() != tamanho)
        throw EInOutError(QStringLiteral("Erro ao ler o arquivo %1").arg(FNome), errno);
    return bytes;
}

} // namespace plataforma
