/*
 * Builds and runs the modal warning shown before an update that will also convert the database.
 * ConfirmaRevisao creates a TFormConfirmaRevisao with both revision numbers, runs it, and returns
 * true only when the dialog was accepted. The constructor makes the warning label, two read-only
 * number fields through CriaRevisao, and the two buttons. It ties the first button to accept and
 * the second to reject. Then it lays the fields beside the buttons and places the window.
 */
#include "app/UnitConfirmaRevisao.h"

#include "ui/OrvJanelas.h"
#include "ui/OrvNewNumEdit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The flags keep only the title, the system menu and the close button, so the window has no
// minimise or maximise button.
TFormConfirmaRevisao::TFormConfirmaRevisao(int Instalada, int Publicada, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      LabelAviso(new QLabel(
          QStringLiteral(
              "A versão atualmente instalada (revisão do sistema) é inferior à versão que está sendo "
              "instalada. Isto significa que, além de atualizar o sistema, será necessário a conversão do "
              "banco de dados. Esta ferramente de atualização executará automaticamente esta conversão de "
              "todos os sistemas instalados. Porém, dependendo do tamanho do banco de dados, e do desempenho "
              "do servidor, poderá demorar algum tempo para concluir. Se não for possível fazer esta "
              "conversão agora, sugerimos que a atualização seja adiada para um momento mais propício "
              "(quando os usuários não precisem acessar)."),
          this)),
      EditInstalada(CriaRevisao(QStringLiteral("EditInstalada"), Instalada)),
      EditDisponivel(CriaRevisao(QStringLiteral("EditDisponivel"), Publicada)),
      ButtonContinuar(new QPushButton(QStringLiteral("O&k - Continuar"), this)),
      ButtonAdiar(new QPushButton(QStringLiteral("&Não - ADIAR"), this)) {
    setObjectName(QStringLiteral("FormConfirmaRevisao"));
    setWindowTitle(QStringLiteral("Aviso Importante"));
    setFixedSize(629, 187);

    LabelAviso->setObjectName(QStringLiteral("LabelAviso"));
    LabelAviso->setWordWrap(true);
    LabelAviso->setAlignment(Qt::AlignJustify | Qt::AlignTop);

    ButtonContinuar->setObjectName(QStringLiteral("ButtonContinuar"));
    ButtonAdiar->setObjectName(QStringLiteral("ButtonAdiar"));
    // Enter does not go on by itself: putting the update off must be as easy
    // as going on, and a converted database cannot be taken back.
    ButtonContinuar->setAutoDefault(false);
    ButtonAdiar->setAutoDefault(false);
    connect(ButtonContinuar, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonAdiar, &QPushButton::clicked, this, &QDialog::reject);

    auto* revisoes = new QFormLayout;
    revisoes->addRow(QStringLiteral("Revisão instalada atualmente:"), EditInstalada);
    revisoes->addRow(QStringLiteral("Revisão disponível no site:"), EditDisponivel);
    auto* botoes = new QHBoxLayout;
    // The revision fields sit on the left. The stretch pushes both buttons to the right edge,
    // aligned with the bottom of the second field.
    botoes->addLayout(revisoes);
    botoes->addStretch();
    botoes->addWidget(ButtonContinuar, 0, Qt::AlignBottom);
    botoes->addWidget(ButtonAdiar, 0, Qt::AlignBottom);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelAviso);
    layout->addLayout(botoes);

    // Placed after the layout is built and the fixed size set, so the centring uses the final
    // size.
    CentraNaJanela(*this, nullptr);
}

TOrvNewNumEdit* TFormConfirmaRevisao::CriaRevisao(const QString& Nome, int Revisao) {
    auto* campo = new TOrvNewNumEdit(this);
    campo->setObjectName(Nome);
    // The revision is set as an integer before the field is made read-only; the user never edits
    // it.
    campo->SetAsInteger(Revisao);
    campo->setReadOnly(true);
    // Only shows: it takes no focus, so Esc reaches the window (a numeric
    // field would keep it to restore its value).
    campo->setFocusPolicy(Qt::NoFocus);
    campo->setFixedWidth(90);
    QFont fonte = campo->font();
    fonte.setBold(true);
    campo->setFont(fonte);
    return campo;
}

bool ConfirmaRevisao(int Instalada, int Publicada) {
    // Made without a parent and run modally on the stack, so the window is destroyed when the
    // function returns.
    TFormConfirmaRevisao janela(Instalada, Publicada);
    return janela.exec() == QDialog::Accepted;
}
