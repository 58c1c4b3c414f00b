/*
 * Builds the fixed-size waiting window: a raised panel holding one centred, bold red label that
 * reads "Aguarde..." until its text is changed through LabelInfo. The window is then centred on
 * the program's main window.
 */
#include "ui/UnitInfoDialog.h"

#include "ui/OrvJanelas.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>

// A tool window with only a title bar, kept above the other windows.
TInfoDialog::TInfoDialog(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      FPanel1(new QFrame(this)), FLabelInfo(new QLabel(FPanel1)) {
    setObjectName(QStringLiteral("InfoDialog"));
    setFixedSize(574, 50);

    FPanel1->setObjectName(QStringLiteral("Panel1"));
    FPanel1->setGeometry(2, 5, 567, 38);
    FPanel1->setFrameStyle(QFrame::Panel | QFrame::Raised);

    FLabelInfo->setObjectName(QStringLiteral("LabelInfo"));
    FLabelInfo->setGeometry(7, 9, 547, 17);
    FLabelInfo->setAlignment(Qt::AlignCenter);
    // Plain text, so a message holding markup characters shows as typed.
    FLabelInfo->setTextFormat(Qt::PlainText);
    FLabelInfo->setAutoFillBackground(true);
    QFont fonte = FonteTahoma();
    fonte.setPointSize(8);
    fonte.setBold(true);
    FLabelInfo->setFont(fonte);
    QPalette paleta = FLabelInfo->palette();
    paleta.setColor(QPalette::WindowText, Qt::red);
    FLabelInfo->setPalette(paleta);
    FLabelInfo->setText(QStringLiteral("Aguarde..."));

    // The window is centred once, at construction, and not again when it moves.
    CentraNaJanela(*this, JanelaPrincipal());
}
