#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>
#include <optional>

struct TOrvHTTPResponse;

// What it takes to continue a transfer that broke off: packages run to
// hundreds of megabytes over slow links, and a retry that starts again from
// the first byte may never get through. A retry continues only when the
// server said it serves byte ranges and the file has not changed since (the
// same validator), so the finished file is the one the server holds.

// "Content-Range: bytes Inicio-Fim/Total" of a partial answer.
struct TFaixaConteudo {
    qint64 Inicio = 0;
    qint64 Fim = 0;
    qint64 Total = 0;
};

// The range of a "Content-Range" value; nothing when it is not a complete,
// consistent byte range with a known total.
std::optional<TFaixaConteudo> LeContentRange(const QString& Valor);

// Percentage of Atual in Tamanho, 0..100, exact for any 64-bit count; 0
// while the length is unknown (Tamanho not above 0).
quint8 PercentualDe(qint64 Atual, qint64 Tamanho);

// The validator a continued request names in "If-Range": a strong "ETag",
// else "Last-Modified".
struct TValidador {
    QString Nome;
    QString Valor;
    bool operator==(const TValidador&) const = default;
};

// The validator of an answer that allows continuing ("Accept-Ranges:
// bytes"); nothing when it does not, or names no usable validator.
std::optional<TValidador> ValidadorDaResposta(const TOrvHTTPResponse& Resposta);
// Whether a partial answer still speaks of the file Validador names: a
// validator of that kind in it must be the same.
bool MesmoArquivo(const TOrvHTTPResponse& Resposta, const TValidador& Validador);

// The note kept beside a partial file: the validator, and the address it
// came from as a SHA-256 digest (the address carries the day's access
// token, which is kept nowhere in the clear).
QByteArray TextoDaNota(const QString& URL, const TValidador& Validador);
// The validator of a note written for URL; nothing when the note is
// malformed or belongs to another address.
std::optional<TValidador> LeNota(const QByteArray& Texto, const QString& URL);

// A partial file to continue: where its bytes end and what must not have
// changed on the server.
struct TRetomada {
    qint64 Inicio = 0;
    TValidador Validador;
};

// The destination of one transfer and the note beside it (Arquivo +
// ".retomada"), both created exclusively and never opened through a link.
// The note exists only while the destination holds the beginning of the
// file it names; it goes once the file is complete.
class TArquivoParcial {
public:
    TArquivoParcial(QString Arquivo, QString URL);

    // Opens the partial file of an earlier attempt to continue it, at its
    // end; nothing (and Arquivo closed) when there is none to continue.
    std::optional<TRetomada> AbreParaContinuar(QFile& Arquivo) const;
    // Opens the destination anew: the note and whatever stood under the
    // destination's name (a file, a link) go first. Raises EInOutError with
    // the system's text and code.
    void AbreNovo(QFile& Arquivo) const;
    // Writes the note for a file that has just started from its first byte,
    // or removes it when the answer allows no continuing.
    void AnotaInicio(const std::optional<TValidador>& Validador) const;
    // The file is complete: nothing to continue any more.
    void Conclui() const;
    // Nothing of the package was kept: the destination and the note go.
    void Descarta() const;

private:
    QString FArquivo;
    QString FNota;
    QString FURL;
};
