#pragma once

#include <QString>
#include <QWidget>

namespace suporte {

// Clicks the middle of Alvo as a person does: through the window system, where
// a window blocked by a modal one gets nothing.
void CliqueDoUsuario(QWidget* alvo);

// A shown window with one button that counts its clicks: one of the
// program's other windows, for tests of what those windows let through.
class JanelaComBotao : public QWidget {
public:
    explicit JanelaComBotao(const QString& titulo);

    // Clicks the button (CliqueDoUsuario); answers the clicks it counted.
    int Clica();

private:
    int FCliques = 0;
};

} // namespace suporte
