// The database pre-check of the first page: the company connections, who is
// logged into the chosen database, and the status written into its version
// table.
#include "app/ListaRelatorio.h"
#include "app/PrimeiraConfiguracao.h"
#include "app/UnitAtualizaMain.h"
#include "db/DefinicoesConexao.h"
#include "db/OrvFireDAC.h"
#include "ui/ListComboBox.h"
#include "ui/OrvDialogs.h"
#include "util/OrvUtils.h"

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

// The wait window of the users check, closed however the check ends.
class JanelaAguarde {
public:
    explicit JanelaAguarde(const QString& Caption) { MostraAguarde(Caption); }
    ~JanelaAguarde() { FechaAguarde(); }
    JanelaAguarde(const JanelaAguarde&) = delete;
    JanelaAguarde& operator=(const JanelaAguarde&) = delete;
};

} // namespace

QString TFormRenovexMain::TextoConexao(const TOrvDBConnection& Conexao) {
    return QString::asprintf("%.3d. ", Conexao.Numero) + Conexao.Empresa;
}

// The definition files are found (and converted from the older format on
// the first run) and loaded once for the whole program.
void TFormRenovexMain::CarregaDefinicoesConexao() {
    // A server restarted during the run must not end it: the next statement
    // simply connects again.
    FDConnection.SetAutoReconnect(true);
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
    } while (conexoes.Count() == 0 && PrimeiraConfiguracao(*this));
    if (conexoes.Count() == 0) {
        // The list stays empty and the users check leaves "&Avançar" disabled.
        return;
    }

    QStringList textos;
    for (int i = 0; i < conexoes.Count(); ++i) {
        textos << TextoConexao(*conexoes.GetItem(i));
    }
    {
        // One change event for the whole rebuild, raised below.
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
        for (int i = 0; i < conexoes.Count(); ++i) {
            if (ComboConexao->findText(textos[i], Qt::MatchExactly) < 0) {
                ComboConexao->addItem(textos[i]);
                valores << conexoes.GetItem(i)->Empresa;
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
    ComboConexaoChange();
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

void TFormRenovexMain::VerificaUsuarios() {
    ButtonAvancar1->setEnabled(false);
    if (ComboConexao->currentIndex() < 0) {
        return;
    }
    const QString nome = ComboConexao->ValueText();
    Log(QStringLiteral("Verificando usuários conectados em ") + nome);
    // Stopped while the check runs, so that ticks never nest.
    Timer->stop();
    const JanelaAguarde aguarde(QStringLiteral("Conectando ao Banco de Dados"));

    // Another connection chosen: the database open so far is left.
    if (FDConnection.Connected() &&
        FDConnection.ConnectionDefName().compare(nome, Qt::CaseInsensitive) != 0) {
        FDConnection.Close();
    }
    FDConnection.SetConnectionDefName(nome);
    FDConnection.Open();
    if (!FDConnection.Connected()) {
        ShowErro(QStringLiteral("Erro ao conectar ao banco de dados!"));
        return;
    }

    ListaUsuarios();
    const bool conectados = ListLogin->topLevelItemCount() > 0;
    ButtonAvancar1->setEnabled(!conectados);
    ButtonVerificar->setVisible(conectados);
    if (conectados) {
        Timer->start();
    }
    GravaBD(nome);
}

// Replaces the users list with the logins of ACESSOS. The monitoring table
// counts the attachments first: with none, nobody can be logged in.
void TFormRenovexMain::ListaUsuarios() {
    const AtualizacaoEmLote lote(ListLogin);
    ListLogin->clear();

    SQLQuery.SetSQL({QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS")});
    SQLQuery.Open();
    const qint32 anexos = SQLQuery.FieldByName(QStringLiteral("COUNT")).AsInteger();
    SQLQuery.Close();
    if (anexos == 0) {
        return;
    }

    SQLQuery.SetSQL({QStringLiteral("SELECT * FROM ACESSOS")});
    SQLQuery.Open();
    for (int linha = 1; !SQLQuery.Eof(); ++linha, SQLQuery.Next()) {
        const QDateTime login = DeTDateTime(SQLQuery.FieldByName(QStringLiteral("DATA")).AsDateTime());
        ListLogin->addTopLevelItem(new QTreeWidgetItem(QStringList{
            QString::number(linha),
            SQLQuery.FieldByName(QStringLiteral("USUARIO")).AsString(),
            SQLQuery.FieldByName(QStringLiteral("MAQUINA")).AsString(),
            SiglaPrograma(SQLQuery.FieldByName(QStringLiteral("PROGRAMA")).AsInteger()),
            SQLQuery.FieldByName(QStringLiteral("EMPRESA")).AsString(),
            login.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
        }));
    }
    SQLQuery.Close();
}

void TFormRenovexMain::GravaStatus(int R) {
    for (const TItemAtualizacao& item : FExecucao.Itens) {
        ExecutaStatus(R, NumeroSistema(Sigla(item.Sistema)));
    }
}

void TFormRenovexMain::GravaStatus(int R, const QString& Sigla) {
    ExecutaStatus(R, NumeroSistema(Sigla));
}

// The statement opens the database when it is closed.
void TFormRenovexMain::ExecutaStatus(int R, int Sistema) {
    SQLQuery.SetSQL({QStringLiteral("UPDATE VERSOES SET STATUS=:R"), QStringLiteral("WHERE SISTEMA=:S")});
    SQLQuery.SetParametro(QStringLiteral("R"), R);
    SQLQuery.SetParametro(QStringLiteral("S"), Sistema);
    SQLQuery.ExecSQL();
}
