/*
 * Shows a run's log text in a modal debug window. MostraDebug skips a text that holds only blanks;
 * otherwise LinhasDebug cuts it at carriage returns and TFormShowDebug shows the lines in a
 * read-only editor without wrapping. The single close button accepts the dialog.
 */
#include "app/UnitShowDebug.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFormShowDebug::TFormShowDebug(const QStringList& Linhas, QWidget* parent)
    : QDialog(parent), MemoDebug(new QPlainTextEdit(this)),
      ButtonFechar(new QPushButton(QStringLiteral("Fechar Aplicativo"), this)) {
    setObjectName(QStringLiteral("FormShowDebug"));
    setWindowTitle(QStringLiteral("Informação de Debug"));
    setFixedSize(767, 476);

    MemoDebug->setObjectName(QStringLiteral("MemoDebug"));
    MemoDebug->setReadOnly(true);
    MemoDebug->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoDebug->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The lines cut at '\r' are joined again with '\n', so "a\rb" shows as two lines in the
    // editor.
    MemoDebug->setPlainText(Linhas.join(QLatin1Char('\n')));

    ButtonFechar->setObjectName(QStringLiteral("ButtonFechar"));
    ButtonFechar->setDefault(true);
    ButtonFechar->setMinimumWidth(160);
    connect(ButtonFechar, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MemoDebug);
    layout->addWidget(ButtonFechar, 0, Qt::AlignHCenter);

    // Centred on the screen, not on the window being closed.
    if (const QScreen* tela = QGuiApplication::primaryScreen()) {
        // A rectangle of the dialog's fixed size is centred in the screen's available area, which
        // leaves out task bars. Its top-left corner becomes the window's position. Without a
        // primary screen, the window is left where it was placed.
        QRect area(QPoint(), size());
        area.moveCenter(tela->availableGeometry().center());
        move(area.topLeft());
    }
}

QStringList LinhasDebug(const QString& Texto) {
    // Every '\r' cuts the text, so "a\r\rb" gives three lines with an empty one in the middle. A
    // text without '\r' is one line.
    return Texto.split(QLatin1Char('\r'));
}

void MostraDebug(const QString& Texto) {
    if (Texto.trimmed().isEmpty()) {
        return;
    }
    TFormShowDebug janela(LinhasDebug(Texto));
    janela.exec();
}
