// The first page of the window: the company connections, who is logged
// into the chosen database.
#include "app/ListaRelatorio.h"
#include "app/PrimeiraConfiguracao.h"
#include "app/UnitAtualizaMain.h"
#include "app/VerificaUsuarios.h"
#include "db/DefinicoesConexao.h"
#include "db/OrvFireDAC.h"
#include "ui/ListComboBox.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace {

// The acronym of a system number of ACESSOS; a number that names no system
// is shown as it stands.
QString SiglaPrograma(int Numero) {
    if (Numero >= 1 && Numero <= QuantidadeSistemas) {
        return Sigla(TodosSistemas[static_cast<std::size_t>(Numero - 1)]);
    }
    return QString::number(Numero);
}

} // namespace

QString TFormRenovexMain::TextoConexao(const TOrvDBConnection& Conexao) {
    return QString::asprintf("%.3d. ", Conexao.Numero) + Conexao.Empresa;
}

// The definition files are found (and converted from the older format on
// the first run) and loaded once for the whole program.
void TFormRenovexMain::CarregaDefinicoesConexao() {
    connect(&FDManager(), &TGerenciadorDefinicoes::AposCarregarConexoes, this,
            &TFormRenovexMain::FDManagerAfterLoadConnectionDefFile);
    FDManager().SetArquivoDrivers(ArquivoDrivers());
    FDManager().SetArquivoConexoes(ArquivoConexoes());
    if (!FDManager().DriversCarregados()) {
        FDManager().CarregaDrivers();
    }
    if (!FDManager().ConexoesCarregadas()) {
        FDManager().CarregaConexoes();
    }
}

// The files keep passwords only encoded; the connections need them plain.
void TFormRenovexMain::FDManagerAfterLoadConnectionDefFile() {
    RestauraSenhas();
}

void TFormRenovexMain::VerificaConexoes() {
    TOrvConnectionsList conexoes;
    // Without any company connection the user may create one now; the list
    // is then read again.
    do {
        Log(QStringLiteral("Verificando Conexões em ") + ComboConexao->ValueText());
        CarregaListaConexoes(conexoes);
        Log(QStringLiteral("Conexões encontradas: ") + QString::number(conexoes.Count()));
    } while (conexoes.Count() == 0 && PrimeiraConfiguracao(*this, FExecucao.PastaBase));
    if (conexoes.Count() == 0) {
        // The list stays empty and the users check leaves "&Avançar" disabled.
        return;
    }
    PreencheConexoes(conexoes);
    ComboConexaoChange();
}

// Items of connections that are gone leave, new ones are added; the one
// last checked ("BD") is chosen, or else the first. One change event for the
// whole rebuild is raised by the caller.
void TFormRenovexMain::PreencheConexoes(const TOrvConnectionsList& Conexoes) {
    QStringList textos;
    for (int i = 0; i < Conexoes.Count(); ++i) {
        textos << TextoConexao(*Conexoes.GetItem(i));
    }
    const QSignalBlocker semEventos(ComboConexao);
    QStringList& valores = ComboConexao->ItemsValues();
    for (int i = ComboConexao->count() - 1; i >= 0; --i) {
        if (!textos.contains(ComboConexao->itemText(i))) {
            ComboConexao->removeItem(i);
            if (i < valores.size()) {
                valores.removeAt(i);
            }
        }
    }
    for (int i = 0; i < Conexoes.Count(); ++i) {
        if (ComboConexao->findText(textos[i], Qt::MatchExactly) < 0) {
            ComboConexao->addItem(textos[i]);
            valores << Conexoes.GetItem(i)->Empresa;
        }
    }
    ComboConexao->setCurrentIndex(-1);
    if (const QString bd = LeBD().trimmed(); !bd.isEmpty()) {
        ComboConexao->setCurrentIndex(static_cast<int>(valores.indexOf(bd)));
    }
    if (ComboConexao->currentIndex() < 0) {
        ComboConexao->setCurrentIndex(0);
    }
}

int TFormRenovexMain::EmpresaSelecionada() const {
    const int item = ComboConexao->currentIndex();
    if (item < 0 || item >= ComboConexao->ItemsValues().size()) {
        return 0;
    }
    TOrvConnectionsList conexoes;
    CarregaListaConexoes(conexoes);
    for (int i = 0; i < conexoes.Count(); ++i) {
        if (conexoes.GetItem(i)->Empresa == ComboConexao->ItemsValues()[item]) {
            return conexoes.GetItem(i)->Numero;
        }
    }
    return 0;
}

void TFormRenovexMain::ComboConexaoChange() {
    if (ComboConexao->currentText().isEmpty()) {
        EditBancoDados->setText(QStringLiteral("[não selecionado]"));
    } else {
        EditBancoDados->setText(ServidorBanco(ComboConexao->ValueText()));
    }
    // While the window is being built the first check waits for the user.
    if (isVisible()) {
        VerificaUsuarios();
    }
}

void TFormRenovexMain::ButtonVerificarClick() {
    VerificaUsuarios();
}

// "&Avançar" is enabled only when nobody is logged in; while somebody is,
// the check repeats every second.
void TFormRenovexMain::VerificaUsuarios() {
    ButtonAvancar1->setEnabled(false);
    if (ComboConexao->currentIndex() < 0) {
        return;
    }
    // Stopped while the check runs, so that ticks never nest.
    Timer->stop();
    const QString nome = ComboConexao->ValueText();
    const auto usuarios = ::VerificaUsuarios(*this, FBanco, nome);
    if (!usuarios) {
        return;
    }
    ListaUsuarios(*usuarios);
    const bool conectados = !usuarios->empty();
    ButtonAvancar1->setEnabled(!conectados);
    ButtonVerificar->setVisible(conectados);
    if (conectados) {
        Timer->start();
    }
    GravaBD(nome);
}

void TFormRenovexMain::ListaUsuarios(const std::vector<TUsuarioConectado>& Usuarios) {
    const AtualizacaoEmLote lote(ListLogin);
    ListLogin->clear();
    int linha = 0;
    for (const TUsuarioConectado& usuario : Usuarios) {
        ListLogin->addTopLevelItem(new QTreeWidgetItem(QStringList{
            QString::number(++linha),
            usuario.Usuario,
            usuario.Maquina,
            SiglaPrograma(usuario.Programa),
            usuario.Empresa,
            usuario.Data.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
        }));
    }
}
