#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <variant>
#include <vector>

class QIODevice;

namespace plataforma {

class FonteBinaria;

// A resource type or name: a number (RT_RCDATA = 10) or a text (compared
// without regard to case, as the resource directory stores names in upper case).
using IdRecurso = std::variant<quint16, QString>;

inline constexpr quint16 RT_VERSION = 16;
inline constexpr quint16 RT_RCDATA = 10;

// File version A.B.C.D of a fixed file-info record.
struct VersaoArquivoPe {
    std::array<quint16, 4> partes{};
    QString Texto() const; // "A.B.C.D", decimal, no leading zeros
    bool operator==(const VersaoArquivoPe&) const = default;
};

// Bounds-checked reader of a PE module's resource directory. The module is
// read as plain bytes, never mapped for execution. Every offset and size is
// checked against the file; directory cycles and absurd sizes are refused.
// Faults raise EFormatoInvalido with a clear Portuguese message.
class PeImage {
public:
    // Reads the headers of the file; raises EFormatoInvalido when the file is
    // not a PE module, EInOutError when it cannot be read.
    static PeImage Abre(const QString& arquivo);
    static PeImage DeBytes(QByteArray bytes);

    // Offset and size in the file of the first language of a resource; nothing
    // when the module has no such resource.
    struct Local {
        qint64 deslocamento = 0;
        quint32 tamanho = 0;
    };
    std::optional<Local> LocalizaRecurso(const IdRecurso& tipo, const IdRecurso& nome) const;

    // The resource's bytes (for the small ones: the version resource, tests).
    std::optional<QByteArray> Recurso(const IdRecurso& tipo, const IdRecurso& nome) const;

    // The fixed file version of the version resource; nothing when there is none.
    std::optional<VersaoArquivoPe> VersaoArquivo() const;

private:
    // Where a section's bytes lie in the file: relative virtual addresses
    // from `enderecoVirtual` on, for `tamanho` bytes, start at `deslocamento`.
    struct Secao {
        quint32 enderecoVirtual = 0;
        quint32 tamanho = 0;
        quint32 deslocamento = 0;
    };

    PeImage(QString arquivo, QByteArray bytes);
    FonteBinaria AbreFonte() const;
    void LeCabecalhos(const FonteBinaria& fonte);
    std::optional<Local> Localiza(const FonteBinaria& fonte, const IdRecurso& tipo,
                                  const IdRecurso& nome) const;
    std::optional<quint32> ProcuraEntrada(const FonteBinaria& fonte, quint32 diretorio,
                                          const IdRecurso* id) const;
    bool NomeIgual(const FonteBinaria& fonte, quint32 campoNome, const IdRecurso& id) const;
    QByteArray LeRecursos(const FonteBinaria& fonte, quint64 deslocamento, quint32 tamanho,
                          const QString& oque) const;
    qint64 DeslocamentoDoRva(const FonteBinaria& fonte, quint64 rva, quint64 tamanho,
                             const QString& oque) const;

    QString FArquivo;         // empty for DeBytes
    QByteArray FBytes;        // the whole module for DeBytes; a file is read by seeking
    quint32 FRvaRecursos = 0; // 0: the module has no resource directory
    std::vector<Secao> FSecoes;
};

// The version of an ELF binary from its .note.package note (the package
// metadata convention: owner "FDO", type 0xcafe1a7e, JSON with "version").
// Nothing when the file is not ELF or has no such note or version.
std::optional<VersaoArquivoPe> VersaoNotaPacoteElf(const QString& arquivo);

// Writes a small PE module (no code) with a version resource and named RCDATA
// resources: the update packages and the fixtures of the tests.
class PeWriter {
public:
    void DefineVersao(const VersaoArquivoPe& versao);
    void AdicionaRcData(const QString& nome, QByteArray dados);
    // Adds the data of an RCDATA resource from a file, streamed when writing.
    void AdicionaRcDataDeArquivo(const QString& nome, const QString& arquivo);
    // Raises EInOutError when the file cannot be written.
    void Grava(const QString& arquivo) const;
    QByteArray Bytes() const;

private:
    struct RcData {
        QString nome;
        QByteArray dados;
        QString arquivo; // when set, the data are streamed from this file
    };
    struct Plano;
    void Acrescenta(RcData recurso);
    Plano Planeja() const;
    static QByteArray Diretorio(const Plano& plano);
    static QByteArray Cabecalhos(quint32 tamanhoRecursos);
    void Escreve(QIODevice& saida) const;

    std::optional<VersaoArquivoPe> FVersao;
    std::vector<RcData> FRecursos;
};

} // namespace plataforma
