#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;

// "Informação de Debug": the log of the run, read-only, shown when the
// program is closed in debug mode.
class TFormShowDebug : public QDialog {
    Q_OBJECT
public:
    explicit TFormShowDebug(const QStringList& Linhas, QWidget* parent = nullptr);

private:
    QPlainTextEdit* MemoDebug;
    QPushButton* ButtonFechar;
};

// The lines of a log text: cut at every carriage return, what follows the
// last one being the last line.
QStringList LinhasDebug(const QString& Texto);

// Shows Texto modally in the debug window; nothing when it holds only blanks.
void MostraDebug(const QString& Texto);
