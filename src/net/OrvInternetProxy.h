#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QGroupBox;
class QPushButton;
class TOrvCustomEdit;
class TOrvNewCheckBox;
class TOrvNewEdit;
class TOrvNewNumEdit;

// The user's proxy choice for every transfer of the system, kept under
// HKEY_CURRENT_USER "\Software\Orvanta\Proxy". The password is kept sealed
// (see SenhaCifrada.h), never as typed.
class TOrvProxy {
public:
    // How the desktop reaches the internet: directly, or through a named
    // proxy given per protocol as "http=host1:8080 https=host2:3128".
    static constexpr int INTERNET_OPEN_TYPE_DIRECT = 1;
    static constexpr int INTERNET_OPEN_TYPE_PROXY = 3;
    struct TProxySistema {
        int AccessType = INTERNET_OPEN_TYPE_DIRECT;
        QString Proxy;
    };

    TOrvProxy();

    // Reads the settings again; when the key does not exist they stay as they are.
    void Atualiza();

    // The one offer each user gets, made before a transfer: on the
    // interface thread, for a user who was never asked and whose desktop uses
    // a named proxy that is not enabled here, asks whether to configure one
    // and, on OK, opens the settings window (two modal dialogs). Either way
    // the user is marked as asked and never asked again. On other threads it
    // does nothing.
    void OfereceConfiguracao();

    // Whether transfers go through the configured proxy.
    bool Habilitado() const noexcept { return FHabilitado; }

    // Shows the settings window; true when the user confirmed with OK.
    bool Configura();

    // The desktop's proxy for the maker's server, per protocol.
    static TProxySistema LeProxySistema();

    const QString& Servidor() const noexcept { return FServidor; }
    int Porta() const noexcept { return FPorta; }
    const QString& Usuario() const noexcept { return FUsuario; }
    const QString& Senha() const noexcept { return FSenha; }

private:
    // The window shows the stored flag, without the offer.
    friend class TFormProxy;

    bool FCheckProxy = false;
    bool FHabilitado = false;
    QString FServidor;
    int FPorta = 0;
    QString FUsuario;
    QString FSenha;
};

// The program's one proxy settings object, created at start-up.
extern std::unique_ptr<TOrvProxy> OrvProxy;

// What the settings window imports from a desktop proxy text: the value of
// its "http" entry, else of its "https" entry, split at the first ":" into
// server and port. Without such an entry the server is empty; without a ":"
// there is no port.
struct TProxyImportado {
    QString Servidor;
    QString Porta; // empty when the value names none
};
TProxyImportado ImportaProxy(const QString& TextoProxy);

// "Configuração Proxy": the settings window. On OK it writes the registry
// itself; the caller reads it back.
class TFormProxy : public QDialog {
    Q_OBJECT

public:
    TFormProxy();

    void Preenche(const TOrvProxy& Proxy);

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void WMAfterShow();
    void CheckHabilitadoClick();
    void BtnOkClick();
    bool ConfirmaCampo(bool Falta, const QString& Texto, TOrvCustomEdit* Campo);
    void Grava();

    QGroupBox* GroupBox;
    TOrvNewCheckBox* CheckHabilitado;
    TOrvNewEdit* EditServer;
    TOrvNewNumEdit* EditPorta;
    TOrvNewEdit* EditUser;
    TOrvNewEdit* EditPass;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
};
