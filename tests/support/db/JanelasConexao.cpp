#include "support/db/JanelasConexao.h"

#include "db/UnitConfigConnections.h"

#include <QApplication>

namespace suporte {

TFormConfigConnections* GerenciadorAberto() {
    for (QWidget* janela : QApplication::topLevelWidgets()) {
        if (auto* gerenciador = qobject_cast<TFormConfigConnections*>(janela);
            gerenciador && janela->isVisible()) {
            return gerenciador;
        }
    }
    return nullptr;
}

} // namespace suporte
