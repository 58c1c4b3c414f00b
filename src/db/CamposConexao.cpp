/*
 * Builds the fields, captions and buttons shared by the connection-definition windows, and applies
 * changes to a definition with a way back. The grid helpers lay out caption and field pairs and
 * put the buttons in the bottom row, so the fields go in first. Recusa and ConfirmaVazio answer
 * the validation of a field and move the focus. SubstituiParametros and AplicaDefinicao together
 * restore a definition's previous parameters when writing it fails.
 */
#include "db/CamposConexao.h"

#include "db/DefinicoesConexao.h"
#include "db/OrvFireDAC.h"
#include "platform/OrvExcecoes.h"
#include "ui/ListComboBox.h"
#include "ui/OrvDialogs.h"
#include "ui/OrvNewComboEdit.h"
#include "ui/OrvNewEdit.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

void PreencheTipos(TListComboBox& Combo) {
    for (const QString& tipo : TiposBanco()) {
        // Each entry is split at its first '='. For "A=B" the caption is "A" and the value kept at
        // the same position is "B". Without a '=', indexOf gives -1, and both the caption and the
        // value become the whole entry.
        const qsizetype igual = tipo.indexOf(u'=');
        Combo.addItem(tipo.left(igual));
        Combo.ItemsValues() << tipo.mid(igual + 1);
    }
    Combo.setCurrentIndex(-1);
}

void AdicionaCampo(QGridLayout& Grade, int Linha, int Coluna, const QString& Legenda, QWidget* Campo,
                   int Colunas) {
    // The caption is parented to the grid's widget. The field itself is placed one column to its
    // right.
    auto* rotulo = new QLabel(Legenda, Grade.parentWidget());
    rotulo->setBuddy(Campo);
    Grade.addWidget(rotulo, Linha, Coluna);
    Grade.addWidget(Campo, Linha, Coluna + 1, 1, Colunas);
}

TOrvNewEdit* CriaEdit(const QString& Nome, QWidget* Pai, bool Senha) {
    auto* edit = new TOrvNewEdit(Pai);
    edit->setObjectName(Nome);
    if (Senha) {
        edit->setEchoMode(QLineEdit::Password);
        // Blanks are part of a password.
        edit->SetTrimText(false);
    }
    return edit;
}

namespace {

void EscolheArquivo(TOrvNewComboEdit& Edit, const QString& Filtro, const QString& Extensao) {
    QFileDialog dialogo(Edit.window(), QStringLiteral("Abrir arquivo"));
    dialogo.setObjectName(QStringLiteral("OpenDialog"));
    dialogo.setNameFilter(Filtro);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    // Both the default suffix and the starting folder depend on the dialog's state; the text is
    // replaced only when a file was accepted.
    dialogo.setOption(QFileDialog::ReadOnly, false);
    dialogo.setSizeGripEnabled(true);
    if (!Extensao.isEmpty()) {
        dialogo.setDefaultSuffix(Extensao);
    }
    const QString atual = Edit.Text();
    // With an empty field, the dialog opens in its own default folder with nothing preselected.
    if (!atual.isEmpty()) {
        const QFileInfo arquivo(atual);
        dialogo.setDirectory(arquivo.absolutePath());
        dialogo.selectFile(arquivo.fileName());
    }
    if (dialogo.exec() == QDialog::Accepted && !dialogo.selectedFiles().isEmpty()) {
        Edit.SetText(dialogo.selectedFiles().constFirst());
    }
}

} // namespace

TOrvNewComboEdit* CriaEditArquivo(const QString& Nome, QWidget* Pai, const QString& Filtro,
                                  const QString& Extensao, bool ComTecla) {
    auto* edit = new TOrvNewComboEdit(Pai);
    edit->setObjectName(Nome);
    if (ComTecla) {
        edit->SetClickKey(QKeySequence(Qt::Key_F4));
    }
    // The filter and the extension are captured by value because the button is clicked long after
    // this call has returned.
    edit->OnButtonClick = [Filtro, Extensao](TOrvNewComboEdit* Sender) {
        EscolheArquivo(*Sender, Filtro, Extensao);
    };
    return edit;
}

bool Recusa(const QString& Mensagem, QWidget* Campo) {
    ShowErro(Mensagem);
    if (Campo) {
        Campo->setFocus();
    }
    return false;
}

bool ConfirmaVazio(TOrvNewEdit* Campo, TMsgDlgType Tipo, const QString& Pergunta) {
    // A field that is not empty passes at once, without a box. An empty one passes only on OK;
    // Cancel, or closing the box, fails.
    if (!Campo->Text().isEmpty() || MensagemDlg(Pergunta, Tipo, {mbCancel, mbOK}) == mrOk) {
        return true;
    }
    Campo->SetFocus();
    return false;
}

QPushButton* AdicionaBotoes(QDialog& Dialogo, QGridLayout& Grade, int Linha) {
    // Both buttons belong to the dialog. Ok is not connected here, so the caller must connect it
    // to its own check.
    auto* ok = new QPushButton(QStringLiteral("O&k"), &Dialogo);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    auto* cancelar = new QPushButton(QStringLiteral("Cancelar"), &Dialogo);
    cancelar->setObjectName(QStringLiteral("ButtonCancelar"));
    QObject::connect(cancelar, &QPushButton::clicked, &Dialogo, &QDialog::reject);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(ok);
    botoes->addWidget(cancelar);
    // The row spans the columns the grid has now, so this must come after every field has been
    // added.
    Grade.addLayout(botoes, Linha, 0, 1, Grade.columnCount());
    return ok;
}

void SubstituiParametros(TDefinicaoConexao& Definicao, const TParametrosConexao& Novos) {
    // A copy is taken first so that the loop does not walk the list it changes. Every old
    // parameter is emptied, so one that is missing from Novos ends up empty.
    const TParametrosConexao antigos = Definicao.Parametros();
    for (const auto& [nome, valor] : antigos.Itens()) {
        // Name is never touched, so the definition keeps its identity while everything else is
        // swapped.
        if (nome.compare(TDefinicaoConexao::kNome, Qt::CaseInsensitive) != 0) {
            Definicao.DefineParametro(nome, QString());
        }
    }
    for (const auto& [nome, valor] : Novos.Itens()) {
        if (nome.compare(TDefinicaoConexao::kNome, Qt::CaseInsensitive) != 0) {
            Definicao.DefineParametro(nome, valor);
        }
    }
}

bool AplicaDefinicao(TDefinicaoConexao& Definicao, const TParametrosConexao& Anteriores) {
    // Only EOrvErro is caught. On that failure the parameters go back to Anteriores before the
    // user sees the message.
    Definicao.MarcaPersistente();
    try {
        FDManager().Aplica(Definicao);
        return true;
    } catch (const EOrvErro& erro) {
        SubstituiParametros(Definicao, Anteriores);
        ShowErro(erro.Mensagem());
        return false;
    }
}
