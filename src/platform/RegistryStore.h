#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace plataforma {

// Bounds of what the store holds. A .reg file writes every key on a line of
// its own with its whole path, parents included, so a deep key costs its
// depth times its path in the file: these keep one key, one import and the
// store itself small enough to read quickly and whole.
namespace limites {
constexpr int NiveisDeChave = 512;              // levels below the root, as Windows allows
constexpr qsizetype NomeDeChave = 255;          // characters of one level, as Windows allows
constexpr qsizetype CaminhoDeChave = 32767;     // characters of a whole path below the root
constexpr qsizetype NomeDeValor = 16383;        // characters, as Windows allows
constexpr qsizetype DadosDeValor = 1024 * 1024; // bytes of one value's data
constexpr qsizetype Arquivo = 16 * 1024 * 1024; // bytes of a .reg file, the store's own included
} // namespace limites

// Value types of the registry, with their Windows numbers (the .reg format
// writes non-text values as hex(N)).
enum class TipoValor : quint32 {
    None = 0,
    Sz = 1,
    ExpandSz = 2,
    Binary = 3,
    Dword = 4,
    MultiSz = 7,
    Qword = 11,
};

// One value: its type and its data in the registry's own byte layout
// (texts as UTF-16LE with the terminating zero, DWORD and QWORD little endian,
// MULTI_SZ as zero-terminated UTF-16LE texts followed by one more zero).
struct ValorRegistro {
    TipoValor tipo = TipoValor::None;
    QByteArray dados;

    static ValorRegistro Texto(const QString& texto, TipoValor tipo = TipoValor::Sz);
    static ValorRegistro Dword(quint32 valor);
    static ValorRegistro Qword(quint64 valor);
    static ValorRegistro Binario(const QByteArray& bytes);
    static ValorRegistro MultiTexto(const QStringList& textos);

    // Decoders; they answer nothing when the type or the size does not fit.
    std::optional<QString> ComoTexto() const; // Sz and ExpandSz
    std::optional<quint32> ComoDword() const;
    std::optional<quint64> ComoQword() const;
    std::optional<QStringList> ComoMultiTexto() const;

    bool operator==(const ValorRegistro&) const = default;
};

// One key of the tree: the name as first written (case kept) and its values in
// insertion order. The default value has the empty name.
struct ChaveRegistro {
    QString caminho; // full path below the root, "Software\Orvanta\Renovex"
    std::vector<std::pair<QString, ValorRegistro>> valores;

    const ValorRegistro* Valor(const QString& nome) const;
    // Raises ERegistryException when the name or the data is out of bounds.
    void Grava(const QString& nome, const ValorRegistro& valor);
    bool Apaga(const QString& nome);

    bool operator==(const ChaveRegistro&) const = default;
};

// The whole content of one root, as the text of a .reg file holds it. Key and
// value names compare without regard to case. Paths use "\" between levels and
// may carry a leading "\".
class ArvoreRegistro {
public:
    // Parses a .reg file: UTF-8 (with or without BOM) or UTF-16LE with BOM,
    // header "Windows Registry Editor Version 5.00" (or "REGEDIT4"). The root
    // part of each key line ("HKEY_CURRENT_USER\") is checked against raiz and
    // stripped. Raises EFormatoInvalido with the line number on any fault,
    // a name, a path or data out of bounds included.
    static ArvoreRegistro Interpreta(const QByteArray& conteudo, const QString& raiz);
    // Applies a .reg file to this tree, as importing it does: "[-KEY]" lines
    // delete a key with its subkeys and "Name"=- deletes a value. Faults raise
    // as Interpreta does; the tree may then hold part of the file, so callers
    // apply it to a copy they can drop.
    void Importa(const QByteArray& conteudo, const QString& raiz);
    // The root named on the first key line of a .reg file ("HKCU",
    // "HKEY_LOCAL_MACHINE" ...), as written; empty when there is none.
    static QString RaizDoArquivo(const QByteArray& conteudo);
    // Writes the .reg text (UTF-8, CRLF line ends), keys in tree order.
    QByteArray Serializa(const QString& raiz) const;

    const ChaveRegistro* Chave(const QString& caminho) const;
    // Creates the missing parents too; raises ERegistryException when the
    // path is malformed or out of bounds.
    ChaveRegistro& CriaChave(const QString& caminho);
    bool ApagaChave(const QString& caminho);             // with every subkey
    QStringList SubChaves(const QString& caminho) const; // names of the direct children
    std::vector<const ChaveRegistro*> Chaves() const;    // every key, parents first
    // The key and every key below it, nothing else; empty when it is missing.
    ArvoreRegistro Ramo(const QString& caminho) const;

    bool operator==(const ArvoreRegistro&) const = default;

private:
    std::map<QString, ChaveRegistro> FChaves; // by folded path
};

enum class RaizRegistro { CurrentUser, LocalMachine };

// The bytes of a .reg file, at most limites::Arquivo of them. Raises
// EInOutError when it cannot be read and EFormatoInvalido when it is larger.
QByteArray LeArquivoReg(const QString& arquivo);

// The registry of this platform: one .reg file per root. HKCU lives in
// $XDG_CONFIG_HOME/orvanta/HKCU.reg, HKLM in /etc/orvanta/HKLM.reg;
// ORVANTA_REGISTRY_DIR moves both. Other processes write the same files, so
// every write is a read-modify-write under an advisory lock, written to a
// temporary file, flushed and renamed into place (mode 0600).
class RegistryStore {
public:
    explicit RegistryStore(RaizRegistro raiz);
    explicit RegistryStore(QString arquivo, QString nomeRaiz = QStringLiteral("HKEY_CURRENT_USER"));

    static QString ArquivoDaRaiz(RaizRegistro raiz);
    static QString NomeDaRaiz(RaizRegistro raiz); // "HKEY_CURRENT_USER" ...
    // "HKCU", "HKEY_CURRENT_USER", "HKLM", "HKEY_LOCAL_MACHINE", in any case.
    static std::optional<RaizRegistro> RaizPeloNome(const QString& nome);

    // Reads never fail: a missing, unreadable or damaged file reads as an
    // empty tree. The file is parsed again only when it has changed since
    // this object last read it, so a run of reads costs one parse; a store
    // object belongs to one thread.
    ArvoreRegistro Le() const;
    std::optional<ValorRegistro> LeValor(const QString& chave, const QString& nome) const;
    bool ExisteChave(const QString& chave) const;

    // Writes raise ERegistryException with a clear message; a file that exists
    // but cannot be parsed is never overwritten, and a change that would make
    // the file larger than limites::Arquivo is not written.
    void Altera(const std::function<void(ArvoreRegistro&)>& alteracao);
    void GravaValor(const QString& chave, const QString& nome, const ValorRegistro& valor);
    void CriaChave(const QString& chave);
    bool ApagaValor(const QString& chave, const QString& nome);
    bool ApagaChave(const QString& chave);

private:
    // The file as last read: its tree, or why it could not be used, and how
    // to tell that it has not changed since.
    struct Leitura;
    std::shared_ptr<const Leitura> LeituraAtual() const;
    std::shared_ptr<const Leitura> LeArquivo() const;

    QString FArquivo;
    QString FNomeRaiz;
    mutable std::shared_ptr<const Leitura> FLeitura;
    // The machine-wide root is read by every user; the user's root is private.
    bool FPrivado = true;
};

} // namespace plataforma
