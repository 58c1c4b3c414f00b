#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One header of a request or a response.
struct TNetHeader {
    QString Name;
    QString Value;
};
using TNetHeaders = QList<TNetHeader>;

// Position of the first header of that name (without regard to case), or -1.
qsizetype IndiceCabecalho(const TNetHeaders& Headers, const QString& Name);
// Value of the first header of that name, empty when absent.
QString ValorCabecalho(const TNetHeaders& Headers, const QString& Name);
// Replaces the value of the first header of that name, or appends the header.
void DefineCabecalho(TNetHeaders& Headers, const QString& Name, const QString& Value);
// Deletes the first header of that name; false when there was none.
bool RemoveCabecalho(TNetHeaders& Headers, const QString& Name);

// Splits a raw header block at CR LF into name/value pairs. Request lines
// (a method name and a blank) and lines without a name before their ":"
// (none, or only blanks) are skipped; a repeated name gets ", " and the new value
// appended to the first one. With Cookies given, the "Set-Cookie" lines go
// there instead, one text per line.
void ParseRawHeaders(const QByteArray& Text, TNetHeaders& Headers, QStringList* Cookies);

// Collects the header lines of one response as they arrive from the wire.
// A new status line starts the block again (interim and authentication
// answers come before the final one). The block is bounded: a server that
// sends more than MaxBytes of headers is refused instead of filling memory.
class TBlocoCabecalhos {
public:
    static constexpr qsizetype MaxBytes = 64 * 1024;

    // Adds one line as received (with its line end). False when the block
    // would grow beyond its bound; the block is then refused for good.
    bool Acrescenta(const QByteArray& Linha);
    // True once the empty line that ends a head has arrived.
    bool Completo() const noexcept { return FCompleto; }
    bool Excedido() const noexcept { return FExcedido; }
    // The status line's reason text ("OK", "Not Found"), trimmed.
    QString StatusText() const;
    // The header lines after the status line.
    const QByteArray& Texto() const noexcept { return FTexto; }

private:
    QByteArray FStatus;
    QByteArray FTexto;
    bool FCompleto = false;
    bool FExcedido = false;
};
