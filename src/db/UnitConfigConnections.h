#pragma once

#include "db/OrvFireDAC.h"

#include <QDialog>
#include <functional>

class QAction;
class QLabel;
class QMenuBar;
class QStatusBar;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TDefinicaoConexao;

// "Configuração do banco de dados": the company databases of the definition
// store, the parameters of the selected one, and the commands that create,
// edit, delete, rename and test them. Every change is written at once.
class TFormConfigConnections : public QDialog {
    Q_OBJECT

public:
    explicit TFormConfigConnections(QWidget* parent = nullptr);
    ~TFormConfigConnections() override;

    // The entries shown in the tree.
    TOrvConnectionsList Conexoes;
    // While true, "Novo..." suggests the database file; the window opens
    // with the new-connection dialog over it.
    bool FirstConfig = false;
    // Opens the proxy settings, which live in a layer above this one; without
    // it the menu item is disabled.
    std::function<void()> OnProxy;

    // Reloads the list and the tree, keeping the selection when it still exists.
    void CarregaConexoes();
    // A message in the status bar for 3 seconds from its appearance.
    void Status(const QString& Message);

    // The commands of the tool bar and the menu.
    void Novo();
    void Editar();
    void Excluir();
    void Renomear();
    void Conectar();
    void Configuracao();
    void Proxy();

    QToolBar* ToolBar;
    QMenuBar* MainMenu;
    QTreeWidget* ListConexoes;
    QTreeWidget* ParamList;
    QStatusBar* StatusBar;
    QTimer* TimerStatus;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void CriaComandos();
    void AfterFormShow();
    void AtualizaParametros();
    // The entry of the selected node, after the checks every command makes;
    // nothing (the reason in the status bar) when there is none.
    const TOrvDBConnection* Selecionada(const QString& SemEntrada, bool PontoFinal = false);
    // The definition of the selected entry, Entrada set; nothing when there
    // is none (the reason in the status bar).
    TDefinicaoConexao* DefinicaoSelecionada(const TOrvDBConnection*& Entrada, const QString& SemEntrada,
                                            bool PontoFinal = false);
    // The service path of Editar; false when the normal edit follows.
    bool EditarServico(const TOrvDBConnection& Entrada);

    bool BloqPass = false;
    QAction* FMenuProxy = nullptr;
};

// Shows the manager modally; with FirstConfig it opens in first-configuration
// mode. ConfiguraProxy opens the program's proxy settings.
void ConfiguraConexoes(bool FirstConfig, std::function<void()> ConfiguraProxy = {});
