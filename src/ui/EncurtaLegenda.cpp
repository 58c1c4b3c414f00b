#include "ui/EncurtaLegenda.h"

#include <QFontMetrics>
#include <QLabel>

namespace {

// Deletes the character at 1-based position posicao; false when there is none.
bool ApagaNaPosicao(QString& texto, int posicao) {
    if (posicao < 1 || posicao > texto.size())
        return false;
    texto.remove(posicao - 1, 1);
    return true;
}

} // namespace

void EncurtaLegenda(QLabel* Label, const QString& Text) {
    const QFontMetrics medidas(Label->font());
    const int largura = Label->width();
    QString texto = Text;
    if (medidas.horizontalAdvance(texto) > largura) {
        const int reticencias = medidas.horizontalAdvance(QStringLiteral("..."));
        int k = static_cast<int>(texto.size() / 2);
        // Takes characters out of the middle, alternately right and left of
        // it, until the rest and "..." fit; stops when the middle has reached
        // the start and nothing more can go.
        for (bool direita = true;
             medidas.horizontalAdvance(texto) > largura - reticencias && !texto.isEmpty();
             direita = !direita) {
            if (!ApagaNaPosicao(texto, direita ? k : --k))
                break;
        }
        if (k > 0)
            texto.insert(k - 1, QStringLiteral("..."));
    }
    Label->setText(texto);
}
