#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace plataforma {

// Decodes outside text the way the maker's files are written: UTF-8 when the
// bytes are valid UTF-8 (a leading BOM dropped), otherwise Windows-1252.
QString DecodificaUtf8OuWindows1252(const QByteArray& bytes);

// An INI file in the manner of the Windows profile functions: sections in
// file order, each holding its lines in file order. Section and key names
// compare without regard to case; the first section and the first key of a
// name win. Comments (";"), blank lines and lines that are neither a section
// nor "key=value" are kept as they stand, so that writing the file back
// loses nothing that was in it; look-ups simply skip them.
class ArquivoIni {
public:
    // Larger files are refused: the files read here are a few lines long.
    static constexpr qsizetype TamanhoMaximo = 4 * 1024 * 1024;

    // Reads the text of an INI file. Raises EFormatoInvalido only when it is
    // larger than TamanhoMaximo; any other content is accepted.
    static ArquivoIni Interpreta(const QByteArray& conteudo);
    // Reads a file from disk; EInOutError when it cannot be read,
    // EFormatoInvalido when it is too large.
    static ArquivoIni Le(const QString& arquivo);
    // The text of the file: UTF-8 (with a BOM when the file read had one),
    // with the line ends of the file read (CRLF for a new file). Lines that
    // were not changed are written exactly as they were read.
    QByteArray Serializa() const;

    bool TemSecao(const QString& secao) const;
    QStringList Secoes() const;
    // Keys of a section in file order (empty for a missing section).
    QStringList Chaves(const QString& secao) const;
    // Value of a key, with the blanks around it and one pair of enclosing
    // quotes removed; nothing when the section or the key is missing.
    std::optional<QString> Valor(const QString& secao, const QString& chave) const;
    QString LeTexto(const QString& secao, const QString& chave, const QString& padrao = {}) const;

    // Sets a key, creating the section (at the end) and the key (after the
    // last line of its section that is not blank) when missing. A name or
    // value that would break the line structure (a line break, a key with "="
    // or starting with "[" or ";", a section with "]") raises EFormatoInvalido.
    void GravaTexto(const QString& secao, const QString& chave, const QString& valor);
    bool ApagaChave(const QString& secao, const QString& chave);
    bool ApagaSecao(const QString& secao);

    bool operator==(const ArquivoIni&) const = default;

private:
    struct Linha {
        QString texto; // as read or as last written
        bool ehValor = false;
        QString chave; // trimmed key of a "key=value" line
        QString valor; // value as read, quotes removed
        bool operator==(const Linha&) const = default;
    };
    struct Secao {
        QString nome;
        std::vector<Linha> linhas; // the header line is not among them
        QString cabecalho;         // the "[name]" line as it stands
        bool operator==(const Secao&) const = default;
    };

    static Linha InterpretaLinha(const QString& texto);
    const Secao* AchaSecao(const QString& secao) const;
    Secao* AchaSecao(const QString& secao);

    std::vector<QString> FPreambulo; // lines before the first section
    std::vector<Secao> FSecoes;
    bool FBom = false;
    bool FCrLf = true;
};

} // namespace plataforma
