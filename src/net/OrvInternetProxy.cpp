/*
 * Keeps the user's proxy settings in the registry, along with the window that edits them.
 * TOrvProxy loads its fields from the key when it is built and again after each accepted
 * Configura. OfereceConfiguracao, on the interface thread, asks once whether to configure a proxy
 * when the desktop routes the server through one but none is enabled here, then marks the key as
 * checked. LeProxySistema asks the desktop, over http and https, for the proxy to the server, and
 * ImportaProxy turns that "name=host:port" text into a server and port for the window. TFormProxy
 * offers that import when it is shown with no server, checks the fields on Ok, and writes them
 * back with Grava before closing.
 */
#include "net/OrvInternetProxy.h"

#include "net/OrvHTTPClient.h"
#include "net/OrvServidor.h"
#include "net/SenhaCifrada.h"
#include "ui/OrvDialogs.h"
#include "ui/OrvNewCheckBox.h"
#include "ui/OrvNewEdit.h"
#include "ui/OrvNewNumEdit.h"
#include "util/OrvRegistry.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

std::unique_ptr<TOrvProxy> OrvProxy;

namespace {

// Registry key under which every proxy value here is read and written: Verificado, Habilitado,
// Servidor, Porta, Usuário and Senha.
const QString ChaveProxy = QStringLiteral("\\Software\\Orvanta\\Proxy");

// Marks that the user was offered the proxy configuration. Only a
// convenience: when the registry cannot be written the offer may come again
// in the next run, and the transfer that asked goes on all the same.
void GravaVerificado() {
    try {
        TOrvRegistry registro;
        if (registro.OpenKey(ChaveProxy, true))
            registro.WriteBool(QStringLiteral("Verificado"), true);
    } catch (const ERegistryException&) {
    }
}

bool NaThreadDaInterface() {
    // The cast yields null when the application is not a QApplication or does not exist yet, so
    // the answer is then false; a modal question can only be shown from the thread that owns the
    // widgets.
    const auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// "host:port" of a proxy address that libproxy gives as "http://host:port".
QString EnderecoDoProxy(const QUrl& Proxy) {
    return Proxy.port() > 0 ? Proxy.host() + QLatin1Char(':') + QString::number(Proxy.port()) : Proxy.host();
}

} // namespace

// --- TOrvProxy ---------------------------------------------------------------------

TOrvProxy::TOrvProxy() {
    Atualiza();
}

void TOrvProxy::Atualiza() {
    TOrvRegistry registro;
    // When the key cannot be opened, every field keeps its previous value, which on construction
    // is its default.
    if (!registro.OpenKeyReadOnly(ChaveProxy))
        return;
    FCheckProxy = registro.ReadBool(QStringLiteral("Verificado"), false);
    FHabilitado = registro.ReadBool(QStringLiteral("Habilitado"), false);
    FServidor = registro.ReadString(QStringLiteral("Servidor"), QString());
    FPorta = registro.ReadInteger(QStringLiteral("Porta"), 0);
    FUsuario = registro.ReadString(QStringLiteral("Usuário"), QString());
    // Stored sealed by CifraSenha in Grava; this reverses it.
    FSenha = DecifraSenha(registro.ReadString(QStringLiteral("Senha"), QString()));
}

void TOrvProxy::OfereceConfiguracao() {
    // Off the interface thread it returns without marking anything, so a later call on that thread
    // can still ask.
    if (FCheckProxy || !NaThreadDaInterface())
        return;
    // Asks only when no proxy is enabled here and the desktop does route the server through one.
    if (!FHabilitado && LeProxySistema().AccessType == INTERNET_OPEN_TYPE_PROXY) {
        QMessageBox pergunta(
            QMessageBox::Question, QStringLiteral("Proxy"),
            QStringLiteral("Você aparenta estar utilizando proxy na sua conexão de internet. "
                           "Deseja configurar o proxy agora?"),
            QMessageBox::Ok | QMessageBox::Cancel, JanelaPrincipal());
        if (pergunta.exec() == QMessageBox::Ok)
            Configura();
    }
    // Marked whether the user accepted, cancelled or was never asked, so the desktop probe and
    // question come at most once.
    FCheckProxy = true;
    GravaVerificado();
}

bool TOrvProxy::Configura() {
    TFormProxy janela;
    janela.Preenche(*this);
    // A cancelled window leaves the fields untouched; an accepted one has already been written by
    // Grava, and Atualiza reloads what was saved.
    if (janela.exec() != QDialog::Accepted)
        return false;
    Atualiza();
    return true;
}

// The desktop's settings as libproxy reads them (environment, desktop
// settings, PAC), asked for the maker's server over each protocol: that is
// the address every transfer of the system goes to.
TOrvProxy::TProxySistema TOrvProxy::LeProxySistema() {
    const QString servidor = QUrl(OrvServidor::Endereco()).host();
    QStringList entradas;
    for (const QString& esquema : {QStringLiteral("http"), QStringLiteral("https")}) {
        const std::optional<QString> proxy =
            TOrvHTTPLib::FindSystemProxy(esquema + QStringLiteral("://") + servidor + QLatin1Char('/'));
        // No answer, or an empty one meaning a direct connection, adds no entry.
        if (!proxy || proxy->isEmpty())
            continue;
        const QUrl endereco(*proxy);
        // A SOCKS proxy is not one the settings window can take.
        const QString nome =
            endereco.scheme().startsWith(QLatin1String("socks")) ? QStringLiteral("socks") : esquema;
        // Each entry is "scheme=host:port", joined by blanks, for example "http=proxy:3128
        // https=proxy:3128", which is the form ImportaProxy parses.
        entradas << nome + QLatin1Char('=') + EnderecoDoProxy(endereco);
    }
    if (entradas.isEmpty())
        return {};
    return {INTERNET_OPEN_TYPE_PROXY, entradas.join(QLatin1Char(' '))};
}

// --- Import --------------------------------------------------------------------------

TProxyImportado ImportaProxy(const QString& TextoProxy) {
    QString http;
    QString https;
    // Entries without '=' are skipped, names match case-insensitively, and a later entry of the
    // same name replaces an earlier one.
    for (const QString& entrada : TextoProxy.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype igual = entrada.indexOf(QLatin1Char('='));
        if (igual < 0)
            continue;
        const QString nome = entrada.left(igual);
        if (nome.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
            http = entrada.mid(igual + 1);
        else if (nome.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
            https = entrada.mid(igual + 1);
    }
    // http wins, and https is used only without an http entry; socks entries are never taken.
    // Example: "socks=h:1080 https=p:8080" gives server "p" and port "8080".
    const QString valor = http.isEmpty() ? https : http;
    // Splits at the first colon; without one the port is empty, and with no entry at all both are
    // empty.
    const qsizetype doisPontos = valor.indexOf(QLatin1Char(':'));
    if (doisPontos < 0)
        return {valor, QString()};
    return {valor.left(doisPontos), valor.mid(doisPontos + 1)};
}

// --- TFormProxy ------------------------------------------------------------------------

TFormProxy::TFormProxy()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint),
      GroupBox(new QGroupBox(QStringLiteral(" Configuração Proxy "), this)),
      CheckHabilitado(
          new TOrvNewCheckBox(QStringLiteral("Habilitar navegação de internet via proxy:"), GroupBox)),
      EditServer(new TOrvNewEdit(GroupBox)), EditPorta(new TOrvNewNumEdit(GroupBox)),
      EditUser(new TOrvNewEdit(GroupBox)), EditPass(new TOrvNewEdit(GroupBox)),
      BtnOk(new QPushButton(QStringLiteral("O&k"), this)),
      BtnCancel(new QPushButton(QStringLiteral("Cancelar"), this)) {
    setObjectName(QStringLiteral("FormProxy"));
    setWindowTitle(QStringLiteral("Configuração Proxy"));
    setFont(FonteTahoma());

    GroupBox->setObjectName(QStringLiteral("GroupBox1"));
    CheckHabilitado->setObjectName(QStringLiteral("CheckHabilitado"));
    // The box stands after its caption, which ends in a colon like the
    // captions of the fields below it.
    CheckHabilitado->setLayoutDirection(Qt::RightToLeft);
    EditServer->setObjectName(QStringLiteral("EditServer"));
    EditPorta->setObjectName(QStringLiteral("EditPorta"));
    EditPorta->SetShowButton(false);
    // An untouched port reads as 0, which BtnOkClick treats as not given.
    EditPorta->SetText(QStringLiteral("0"));
    EditUser->setObjectName(QStringLiteral("EditUser"));
    EditPass->setObjectName(QStringLiteral("EditPass"));
    EditPass->setEchoMode(QLineEdit::Password);
    // Blanks are part of a password.
    EditPass->SetTrimText(false);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));

    auto* grade = new QGridLayout(GroupBox);
    grade->addWidget(CheckHabilitado, 0, 0, 1, 2, Qt::AlignLeft);
    const std::pair<const char*, QWidget*> campos[] = {
        {"Servidor:", EditServer}, {"Porta:", EditPorta}, {"Usuário:", EditUser}, {"Senha:", EditPass}};
    int linha = 1;
    for (const auto& [legenda, campo] : campos) {
        // UTF-8 because "Usuário" is not plain ASCII.
        auto* rotulo = new QLabel(QString::fromUtf8(legenda), GroupBox);
        rotulo->setBuddy(campo);
        grade->addWidget(rotulo, linha, 0);
        // The port keeps its natural width at the left instead of stretching over the column.
        grade->addWidget(campo, linha, 1, campo == EditPorta ? Qt::AlignLeft : Qt::Alignment());
        ++linha;
    }
    EditServer->setMinimumWidth(220);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BtnOk);
    botoes->addWidget(BtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox);
    layout->addLayout(botoes);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(CheckHabilitado, &QCheckBox::toggled, this, &TFormProxy::CheckHabilitadoClick);
    connect(BtnOk, &QPushButton::clicked, this, &TFormProxy::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Run once by hand so the fields start disabled to match the unchecked box; toggled fires only
    // on a change, so a Preenche that leaves the box unchecked would not run it.
    CheckHabilitadoClick();

    adjustSize();
    CentraNaJanela(*this, JanelaPrincipal());
}

void TFormProxy::Preenche(const TOrvProxy& Proxy) {
    EditServer->SetText(Proxy.Servidor());
    EditPorta->SetAsInteger(Proxy.Porta());
    EditUser->SetText(Proxy.Usuario());
    EditPass->SetText(Proxy.Senha());
    // Set last; when it changes the box, toggled enables or disables the fields just filled.
    CheckHabilitado->setChecked(Proxy.FHabilitado);
}

void TFormProxy::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    // Once per showing by the program; the desktop restoring the window
    // shows it again, and that asks nothing.
    if (!Event->spontaneous())
        QMetaObject::invokeMethod(this, &TFormProxy::WMAfterShow, Qt::QueuedConnection);
}

void TFormProxy::WMAfterShow() {
    // A stored server is never replaced by the import.
    if (!EditServer->Text().isEmpty())
        return;
    if (Pergunta(QStringLiteral("Configuração de proxy não encontrada. Deseja importar as configurações do "
                                "sistema?")) != mrOk)
        return;
    // With no proxy on the desktop the text is empty, so the server is set empty and the port is
    // left as it was.
    const TProxyImportado importado = ImportaProxy(TOrvProxy::LeProxySistema().Proxy);
    EditServer->SetText(importado.Servidor);
    if (!importado.Porta.isEmpty())
        EditPorta->SetText(importado.Porta);
}

void TFormProxy::CheckHabilitadoClick() {
    const bool habilitado = CheckHabilitado->isChecked();
    for (QWidget* campo : {static_cast<QWidget*>(EditServer), static_cast<QWidget*>(EditPorta),
                           static_cast<QWidget*>(EditUser), static_cast<QWidget*>(EditPass)})
        campo->setEnabled(habilitado);
}

// True when the field is given, or the user chose to go on without it; else
// the focus goes to the field.
bool TFormProxy::ConfirmaCampo(bool Falta, const QString& Texto, TOrvCustomEdit* Campo) {
    if (!Falta || Pergunta(Texto) == mrOk)
        return true;
    Campo->SetFocus();
    return false;
}

void TFormProxy::BtnOkClick() {
    if (CheckHabilitado->isChecked()) {
        // Written back through the edit so that, where it trims its text, a server of blanks
        // counts as empty.
        EditServer->SetText(EditServer->Text());
        // Short-circuits: when the user declines at the server question, the port question is not
        // asked.
        if (!ConfirmaCampo(
                EditServer->Text().isEmpty(),
                QStringLiteral("Servidor proxy não informado.\r\n\r\nConfirma continuar mesmo assim?"),
                EditServer) ||
            !ConfirmaCampo(EditPorta->AsInteger() <= 0,
                           QStringLiteral("Porta do servidor proxy não informada.\r\n\r\nConfirma continuar "
                                          "mesmo assim?"),
                           EditPorta))
            return;
        EditUser->SetText(EditUser->Text());
        if (!ConfirmaCampo(EditUser->Text().isEmpty(),
                           QStringLiteral("Usuário para login no proxy não informado.\r\n\r\nConfirma "
                                          "continuar mesmo assim?"),
                           EditUser))
            return;
    }
    // Settings that were not saved must not look saved: a store that cannot
    // be written says why, and the window stays open.
    try {
        Grava();
    } catch (const EOrvErro& Erro) {
        ShowErro(Erro.Mensagem());
        return;
    }
    accept();
}

void TFormProxy::Grava() {
    // Sealed before the key is opened, so that a password that cannot be
    // sealed leaves the stored settings as they were.
    const QString senha = CifraSenha(EditPass->Text());
    TOrvRegistry registro;
    if (!registro.OpenKey(ChaveProxy, true))
        return;
    // Saving also marks the offer as made, so once Atualiza reloads, OfereceConfiguracao asks
    // nothing more.
    registro.WriteBool(QStringLiteral("Verificado"), true);
    registro.WriteBool(QStringLiteral("Habilitado"), CheckHabilitado->isChecked());
    registro.WriteString(QStringLiteral("Servidor"), EditServer->Text());
    // Narrowed to the 32-bit integer the registry value holds.
    registro.WriteInteger(QStringLiteral("Porta"), static_cast<qint32>(EditPorta->AsInteger()));
    registro.WriteString(QStringLiteral("Usuário"), EditUser->Text());
    registro.WriteString(QStringLiteral("Senha"), senha);
}
