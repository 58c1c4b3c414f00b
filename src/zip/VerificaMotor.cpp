/*
 * Runs a round trip through libzip in memory. GravaTeste writes an archive with one encrypted
 * entry into a buffer source, LeTeste opens that buffer and reads the entry back, and
 * VerificaMotor does both once per process. Any step that fails raises EOrvErro with libzip's
 * version and reason.
 */
#include "zip/VerificaMotor.h"

#include "platform/OrvExcecoes.h"
#include "zip/ZipRaii.h"

#include <QByteArray>
#include <QString>
#include <mutex>

namespace compactacao {

namespace {

const QByteArray Conteudo = QByteArrayLiteral("Renovex: motor de compactação");
const char* const SenhaTeste = "verificacao";

[[noreturn]] void Falha(const char* motivo) {
    throw EOrvErro(QStringLiteral("O motor de compactação (libzip %1) não funciona: %2")
                       .arg(QString::fromLatin1(zip_libzip_version()), QString::fromUtf8(motivo)));
}

// Writes the test archive into a memory source that outlives the archive.
FonteZipPtr GravaTeste() {
    ErroZip erro;
    FonteZipPtr memoria(zip_source_buffer_create(nullptr, 0, 0, erro.Ptr()));
    if (!memoria) {
        Falha(erro.Texto());
    }
    // This adds an extra reference. zip_close releases the archive's reference to its source, and
    // this one keeps the written bytes alive for LeTeste.
    zip_source_keep(memoria.get());
    ZipPtr zip(zip_open_from_source(memoria.get(), ZIP_TRUNCATE, erro.Ptr()));
    if (!zip) {
        Falha(erro.Texto());
    }
    // The content is not copied; Conteudo is a global, so it outlives the archive.
    zip_source_t* dados =
        zip_source_buffer(zip.get(), Conteudo.constData(), zip_uint64_t(Conteudo.size()), 0);
    const zip_int64_t indice = dados ? zip_file_add(zip.get(), "teste.txt", dados, 0) : -1;
    if (indice < 0) {
        zip_source_free(dados);
        Falha(zip_strerror(zip.get()));
    }
    if (zip_file_set_encryption(zip.get(), zip_uint64_t(indice), ZIP_EM_TRAD_PKWARE, SenhaTeste) != 0 ||
        zip_close(zip.get()) != 0) {
        Falha(zip_strerror(zip.get()));
    }
    (void)zip.release(); // zip_close freed it
    return memoria;
}

void LeTeste(zip_source_t* memoria) {
    ErroZip erro;
    // The archive takes this reference. If opening fails, the reference is released here, so the
    // caller's reference stays the only one.
    zip_source_keep(memoria);
    ZipPtr zip(zip_open_from_source(memoria, ZIP_RDONLY, erro.Ptr()));
    if (!zip) {
        zip_source_free(memoria);
        Falha(erro.Texto());
    }
    const EntradaZipPtr entrada(zip_fopen_index_encrypted(zip.get(), 0, 0, SenhaTeste));
    // The buffer is one byte larger than expected, so an entry longer than Conteudo fails the size
    // check.
    QByteArray lido(Conteudo.size() + 1, '\0');
    const zip_int64_t tamanho =
        entrada ? zip_fread(entrada.get(), lido.data(), zip_uint64_t(lido.size())) : -1;
    if (tamanho != Conteudo.size() || lido.left(Conteudo.size()) != Conteudo) {
        Falha(zip_strerror(zip.get()));
    }
}

} // namespace

void VerificaMotor() {
    static std::once_flag verificado;
    // call_once marks the flag only when the lambda returns normally, so after a failure a later
    // call tries again.
    std::call_once(verificado, [] {
        const FonteZipPtr memoria = GravaTeste();
        LeTeste(memoria.get());
    });
}

} // namespace compactacao
