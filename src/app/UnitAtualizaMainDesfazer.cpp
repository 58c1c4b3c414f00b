// The window's way back: the last kept run of an update is undone from the
// first page, by its button or by "renovex --desfazer".
#include "app/DesfazAtualizacao.h"
#include "app/UnitAtualizaMain.h"
#include "platform/OrvExcecoes.h"
#include "ui/ListComboBox.h"
#include "ui/OrvDialogs.h"
#include "util/ConfiguracaoRenovex.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

namespace {

// The run's date as the messages show it, day first and down to the second, for example 05/03/2024
// 14:07:09.
QString DataExecucao(const TExecucaoGuardada& Execucao) {
    return Execucao.Data.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

} // namespace

// Argument zero is the program itself, so only the ones after it are searched; the match is exact
// and may stand anywhere among them.
bool DesfazerPedido(const QStringList& Argumentos) {
    return Argumentos.mid(1).contains(QStringLiteral("--desfazer"));
}

// Shown only while the copies folder still holds a kept run. It is called again after each undo,
// so the button follows what is left.
void TFormRenovexMain::MostraBotaoDesfazer() {
    ButtonDesfazer->setVisible(UltimaExecucaoGuardada(ConfiguracaoRenovex::PastaCopias()).has_value());
}

// The run's own connection is chosen and checked as "&Avançar" checks it:
// with somebody logged in, nothing is touched.
bool TFormRenovexMain::ConexaoLivreParaDesfazer(const QString& Conexao) {
    const int indice = static_cast<int>(ComboConexao->ItemsValues().indexOf(Conexao));
    if (indice < 0) {
        ShowErro(QStringLiteral("A conexão ") + Conexao +
                 QStringLiteral(" da atualização guardada não existe mais. Nada foi alterado."));
        return false;
    }
    // Choosing a different item raises the combo's change, which runs the check. When the item is
    // already chosen no change comes, so the check runs here directly.
    if (ComboConexao->currentIndex() != indice) {
        ComboConexao->setCurrentIndex(indice); // its change runs the users check
    } else {
        VerificaUsuarios();
    }
    // VerificaUsuarios leaves "&Avançar" disabled in two cases: when somebody is logged in, and
    // when the check itself could not answer. Either case stops the undo.
    if (!ButtonAvancar1->isEnabled()) {
        ShowErro(
            QStringLiteral("Há usuários conectados ao banco de dados. A atualização só pode ser desfeita "
                           "depois que todos saírem do sistema."));
        return false;
    }
    return true;
}

// The kept run is read again on each click rather than taken from when the button was shown.
// Another undo may already have removed it, and then the button is hidden again.
void TFormRenovexMain::ButtonDesfazerClick() {
    const std::optional<TExecucaoGuardada> execucao =
        UltimaExecucaoGuardada(ConfiguracaoRenovex::PastaCopias());
    if (!execucao) {
        MostraBotaoDesfazer();
        ShowInfo(QStringLiteral("Não há atualização guardada para desfazer."));
        return;
    }
    if (!ConexaoLivreParaDesfazer(execucao->Conexao)) {
        return;
    }
    const QString data = DataExecucao(*execucao);
    QString pergunta = QStringLiteral("Deseja desfazer a atualização de ") + data +
                       QStringLiteral("? Os programas, os relatórios");
    pergunta += execucao->BancoCopiado
                    ? QStringLiteral(" e o banco de dados voltarão a ser os de antes dela.")
                    : QStringLiteral(" voltarão a ser os de antes dela (não há cópia do banco "
                                     "de dados desta atualização).");
    if (MsgConfirma(pergunta, {mbNo, mbYes}) != mrYes) {
        return;
    }
    // The repeating users check and the window's own database connection are stopped before the
    // restore begins, so neither touches the database while it is put back.
    Timer->stop();
    FBanco.Fecha();
    ButtonAvancar1->setEnabled(false);
    MostraStatus();
    Status(QStringLiteral("Desfazendo a atualização de ") + data + QStringLiteral("..."));
    Log(QStringLiteral("Desfazendo a atualização de ") + data);
    try {
        DesfazAtualizacao(
            *execucao, [this](const QString& Texto) { Log(Texto); },
            [this](qint64 Feito, qint64 Total) {
                // Whole percent done: 30 of 120 bytes shows 25%. A zero Total shows 0 instead of
                // dividing by zero.
                Status(QStringLiteral("Restaurando banco de dados... ") +
                       QString::number(Total > 0 ? Feito * 100 / Total : 0) + u'%');
            });
    } catch (const EOrvErro& erro) {
        OcultaStatus();
        LogErro(QStringLiteral("Não foi possível desfazer a atualização de ") + data + QStringLiteral(": ") +
                erro.Mensagem());
        VerificaUsuarios();
        return;
    }
    // The kept run is deleted only after a successful undo.
    ApagaExecucaoGuardada(*execucao);
    OcultaStatus();
    MostraBotaoDesfazer();
    Log(QStringLiteral("Atualização de ") + data + QStringLiteral(" desfeita."));
    ShowInfo(QStringLiteral("A atualização de ") + data + QStringLiteral(" foi desfeita."));
    VerificaUsuarios();
}
