#include "ui/IconeTema.h"

#include <QStringList>

namespace {

// The themes live under the system's data folders; a session whose
// XDG_DATA_DIRS leaves /usr/share out (a sandbox, a bare service) would
// otherwise find none.
void PreparaTemas() {
    static const bool preparado = [] {
        QStringList caminhos = QIcon::themeSearchPaths();
        const QString sistema = QStringLiteral("/usr/share/icons");
        if (!caminhos.contains(sistema)) {
            caminhos << sistema;
            QIcon::setThemeSearchPaths(caminhos);
        }
        if (QIcon::fallbackThemeName().isEmpty()) {
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        }
        return true;
    }();
    (void)preparado;
}

} // namespace

QIcon IconeTema(const QString& Nome) {
    PreparaTemas();
    return QIcon::fromTheme(Nome);
}

QPixmap FiguraTema(const QString& Nome, int Tamanho) {
    return IconeTema(Nome).pixmap(Tamanho, Tamanho);
}
