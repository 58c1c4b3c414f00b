// libzip is loaded when the first archive is opened or written, not at every
// start of the wizard, whose first page reads none. These are the functions
// of libzip that the engine calls, under their own names: each passes its
// arguments on to the library's, loaded once.
#include "platform/BibliotecaDinamica.h"

#include <zip.h>

namespace {

// This text is returned wherever libzip would give an error or version string, so every message
// built from those strings names the missing library.
constexpr const char* SemBiblioteca = "libzip.so.4 could not be loaded";

// Every name in this list must have a wrapper below, which reaches the loaded function through
// Zip().
#define FUNCOES_ZIP(X)                                                                                       \
    X(zip_close)                                                                                             \
    X(zip_discard)                                                                                           \
    X(zip_error_code_zip)                                                                                    \
    X(zip_error_fini)                                                                                        \
    X(zip_error_init)                                                                                        \
    X(zip_error_set)                                                                                         \
    X(zip_error_strerror)                                                                                    \
    X(zip_fclose)                                                                                            \
    X(zip_file_add)                                                                                          \
    X(zip_file_get_external_attributes)                                                                      \
    X(zip_file_set_encryption)                                                                               \
    X(zip_fopen_index)                                                                                       \
    X(zip_fopen_index_encrypted)                                                                             \
    X(zip_fread)                                                                                             \
    X(zip_get_error)                                                                                         \
    X(zip_get_num_entries)                                                                                   \
    X(zip_libzip_version)                                                                                    \
    X(zip_open)                                                                                              \
    X(zip_open_from_source)                                                                                  \
    X(zip_set_file_compression)                                                                              \
    X(zip_source_buffer)                                                                                     \
    X(zip_source_buffer_create)                                                                              \
    X(zip_source_file)                                                                                       \
    X(zip_source_free)                                                                                       \
    X(zip_source_keep)                                                                                       \
    X(zip_stat_index)                                                                                        \
    X(zip_strerror)

// Zip() gives the table for libzip.so.4. Its carregadas field is what each wrapper below tests to
// decide whether to call through the table.
PLATAFORMA_TABELA_FUNCOES(FuncoesZip, Zip, "libzip.so.4", FUNCOES_ZIP)

} // namespace

// Without the library no archive opens and no source is made: the error
// structures the engine keeps then carry the text that names the library.
// The other functions take an archive, an entry or a source that only a
// loaded libzip hands out, so they are not reached.
extern "C" {

// Without the library the structure is filled by hand with no error and no string, so the later
// calls here can read it.
void zip_error_init(zip_error_t* erro) {
    if (Zip().carregadas)
        Zip().zip_error_init(erro);
    else
        *erro = zip_error_t{ZIP_ER_OK, 0, nullptr};
}

// Nothing was allocated for a structure filled without the library, so there is nothing to
// release.
void zip_error_fini(zip_error_t* erro) {
    if (Zip().carregadas)
        Zip().zip_error_fini(erro);
}

// The null check lets a caller pass no structure at all.
void zip_error_set(zip_error_t* erro, int zip_err, int sys_err) {
    if (Zip().carregadas)
        Zip().zip_error_set(erro, zip_err, sys_err);
    else if (erro)
        *erro = zip_error_t{zip_err, sys_err, nullptr};
}

const char* zip_error_strerror(zip_error_t* erro) {
    return Zip().carregadas ? Zip().zip_error_strerror(erro) : SemBiblioteca;
}

// Reads the code straight from the structure, which zip_error_init or zip_error_set above has
// filled. erro must not be null.
int zip_error_code_zip(const zip_error_t* erro) {
    return Zip().carregadas ? Zip().zip_error_code_zip(erro) : erro->zip_err;
}

// VerificaMotor puts this text where the version number would go.
const char* zip_libzip_version() {
    return Zip().carregadas ? Zip().zip_libzip_version() : SemBiblioteca;
}

// Fails the way libzip would, with ZIP_ER_INTERNAL. GravadorZip's constructor turns that code into
// text through an error structure, and LeitorEntradas reports that the archive cannot be opened.
zip_t* zip_open(const char* nome, int flags, int* erro) {
    if (Zip().carregadas)
        return Zip().zip_open(nome, flags, erro);
    if (erro)
        *erro = ZIP_ER_INTERNAL;
    return nullptr;
}

// There is no check here because its only caller, in VerificaMotor, reaches it only after
// zip_source_buffer_create, which fails first without the library.
zip_t* zip_open_from_source(zip_source_t* fonte, int flags, zip_error_t* erro) {
    return Zip().zip_open_from_source(fonte, flags, erro);
}

zip_source_t* zip_source_buffer_create(const void* dados, zip_uint64_t tamanho, int libera,
                                       zip_error_t* erro) {
    if (Zip().carregadas)
        return Zip().zip_source_buffer_create(dados, tamanho, libera, erro);
    // This goes through the wrapper above, which fills erro directly when libzip is not loaded.
    zip_error_set(erro, ZIP_ER_INTERNAL, 0);
    return nullptr;
}

// On success libzip frees the archive, which is why GravadorZip and VerificaMotor release their
// pointer afterward. On failure the archive is left open.
int zip_close(zip_t* arquivo) {
    return Zip().zip_close(arquivo);
}

// Frees an archive without writing anything to it.
void zip_discard(zip_t* arquivo) {
    Zip().zip_discard(arquivo);
}

int zip_fclose(zip_file_t* entrada) {
    return Zip().zip_fclose(entrada);
}

// Returns the new index or -1. The archive takes over the source only on success.
zip_int64_t zip_file_add(zip_t* arquivo, const char* nome, zip_source_t* fonte, zip_flags_t flags) {
    return Zip().zip_file_add(arquivo, nome, fonte, flags);
}

int zip_file_get_external_attributes(zip_t* arquivo, zip_uint64_t indice, zip_flags_t flags,
                                     zip_uint8_t* sistema, zip_uint32_t* atributos) {
    return Zip().zip_file_get_external_attributes(arquivo, indice, flags, sistema, atributos);
}

int zip_file_set_encryption(zip_t* arquivo, zip_uint64_t indice, zip_uint16_t metodo, const char* senha) {
    return Zip().zip_file_set_encryption(arquivo, indice, metodo, senha);
}

// Opens an entry by its index. The encrypted variant below takes the password for that one entry.
zip_file_t* zip_fopen_index(zip_t* arquivo, zip_uint64_t indice, zip_flags_t flags) {
    return Zip().zip_fopen_index(arquivo, indice, flags);
}

zip_file_t* zip_fopen_index_encrypted(zip_t* arquivo, zip_uint64_t indice, zip_flags_t flags,
                                      const char* senha) {
    return Zip().zip_fopen_index_encrypted(arquivo, indice, flags, senha);
}

// Returns the number of bytes read, 0 at the end, or -1 on error. LeitorEntradas and VerificaMotor
// rely on these three cases.
zip_int64_t zip_fread(zip_file_t* entrada, void* destino, zip_uint64_t tamanho) {
    return Zip().zip_fread(entrada, destino, tamanho);
}

// Returns the archive's last error, which LeitorEntradas reads to tell a password failure from
// other failures.
zip_error_t* zip_get_error(zip_t* arquivo) {
    return Zip().zip_get_error(arquivo);
}

zip_int64_t zip_get_num_entries(zip_t* arquivo, zip_flags_t flags) {
    return Zip().zip_get_num_entries(arquivo, flags);
}

int zip_set_file_compression(zip_t* arquivo, zip_uint64_t indice, zip_int32_t metodo, zip_uint32_t nivel) {
    return Zip().zip_set_file_compression(arquivo, indice, metodo, nivel);
}

// When libera is zero the data is used in place, not copied, so it must stay valid for as long as
// the source does.
zip_source_t* zip_source_buffer(zip_t* arquivo, const void* dados, zip_uint64_t tamanho, int libera) {
    return Zip().zip_source_buffer(arquivo, dados, tamanho, libera);
}

zip_source_t* zip_source_file(zip_t* arquivo, const char* nome, zip_uint64_t inicio, zip_int64_t tamanho) {
    return Zip().zip_source_file(arquivo, nome, inicio, tamanho);
}

void zip_source_free(zip_source_t* fonte) {
    Zip().zip_source_free(fonte);
}

// Adds a reference to the source, so one more zip_source_free or archive close is needed before
// the source is freed.
void zip_source_keep(zip_source_t* fonte) {
    Zip().zip_source_keep(fonte);
}

int zip_stat_index(zip_t* arquivo, zip_uint64_t indice, zip_flags_t flags, zip_stat_t* estado) {
    return Zip().zip_stat_index(arquivo, indice, flags, estado);
}

// The text returned belongs to the archive.
const char* zip_strerror(zip_t* arquivo) {
    return Zip().zip_strerror(arquivo);
}

} // extern "C"
