/*
 * Lays out a certificate dialog: its group on top, the buttons below pushed right by a stretch, OK
 * the default and Cancel wired to reject.
 */
#include "certs/janelas/LayoutDialogo.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

void MontaDialogo(QDialog& Dialogo, QWidget* Grupo, QPushButton* BtnOk, QPushButton* BtnCancel) {
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    // Cancel never becomes default when it has focus, so Enter keeps going to OK.
    BtnCancel->setAutoDefault(false);
    QObject::connect(BtnCancel, &QPushButton::clicked, &Dialogo, &QDialog::reject);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BtnOk);
    botoes->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(&Dialogo);
    layout->addWidget(Grupo);
    layout->addLayout(botoes);
}
