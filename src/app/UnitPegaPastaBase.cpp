#include "app/UnitPegaPastaBase.h"

#include "ui/OrvDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TFormPastaBase::TFormPastaBase(const QString& Pasta, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      LabelInfo(new QLabel(QStringLiteral("Informe abaixo a pasta base (diretório raiz) onde deverão ser "
                                          "instalados os sistemas!"),
                           this)),
      EditPasta(new QLineEdit(Pasta, this)), ButtonProcura(new QToolButton(this)),
      ButtonOk(new QPushButton(QStringLiteral("O&k"), this)) {
    setObjectName(QStringLiteral("FormPastaBase"));
    setWindowTitle(QStringLiteral("Pasta Base de Instação"));
    setFixedSize(458, 137);

    LabelInfo->setObjectName(QStringLiteral("LabelInfo"));
    LabelInfo->setWordWrap(true);
    EditPasta->setObjectName(QStringLiteral("EditPasta"));
    EditPasta->installEventFilter(this);

    // The browse button belongs to the field, as in a folder edit: it takes
    // no focus, so using it never counts as leaving the field.
    ButtonProcura->setObjectName(QStringLiteral("ButtonProcura"));
    ButtonProcura->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    ButtonProcura->setFocusPolicy(Qt::NoFocus);
    connect(ButtonProcura, &QToolButton::clicked, this, &TFormPastaBase::EscolhePasta);

    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    connect(ButtonOk, &QPushButton::clicked, this, &TFormPastaBase::ButtonOkClick);

    auto* linhaPasta = new QHBoxLayout;
    linhaPasta->setSpacing(2);
    linhaPasta->addWidget(EditPasta);
    linhaPasta->addWidget(ButtonProcura);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelInfo);
    layout->addLayout(linhaPasta);
    layout->addWidget(ButtonOk, 0, Qt::AlignRight);

    connect(qApp, &QApplication::focusChanged, this, &TFormPastaBase::FocoMudou);

    if (const QScreen* tela = QGuiApplication::primaryScreen()) {
        QRect area(QPoint(), size());
        area.moveCenter(tela->availableGeometry().center());
        move(area.topLeft());
    }
}

QString TFormPastaBase::Pasta() const {
    return EditPasta->text();
}

bool TFormPastaBase::PastaEmBranco() const {
    return EditPasta->text().trimmed().isEmpty();
}

void TFormPastaBase::RecusaPastaEmBranco() {
    // The error dialog takes the focus itself; that change is not the user
    // leaving the field again.
    FRecusando = true;
    ShowErro(QStringLiteral("Falta informar o diretório base de instação dos sistemas!"));
    FRecusando = false;
    EditPasta->setFocus(Qt::OtherFocusReason);
}

// Leaving the field for another control of this window; focus moving to
// another window (a dialog, the folder browser) or the window closing is not
// leaving it.
void TFormPastaBase::FocoMudou(QWidget* Antes, QWidget* Agora) {
    if (Antes == EditPasta && Agora && Agora->window() == this && !FRecusando && PastaEmBranco()) {
        RecusaPastaEmBranco();
    }
}

// Enter without Shift, Ctrl or Alt moves on as Tab does, instead of pressing
// the window's button.
bool TFormPastaBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EditPasta && event->type() == QEvent::KeyPress) {
        const auto* tecla = static_cast<QKeyEvent*>(event);
        const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
        if (enter && !(tecla->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormPastaBase::EscolhePasta() {
    const QString escolhida =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Selecione a pasta base"), EditPasta->text());
    if (!escolhida.isEmpty()) {
        EditPasta->setText(escolhida);
    }
}

// Its accelerator presses the button without the field losing the focus, so
// the blank field is checked here too: a blank base folder would send the
// search through the whole file system.
void TFormPastaBase::ButtonOkClick() {
    if (PastaEmBranco()) {
        RecusaPastaEmBranco();
        return;
    }
    accept();
}

bool PedePastaBase(QString& Pasta) {
    TFormPastaBase janela(Pasta);
    if (janela.exec() != QDialog::Accepted) {
        return false;
    }
    Pasta = janela.Pasta();
    return true;
}
