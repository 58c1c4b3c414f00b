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
        const QString adwaita = QStringLiteral("Adwaita");
        if (QIcon::fallbackThemeName().isEmpty()) {
            QIcon::setFallbackThemeName(adwaita);
        }
        // Without a desktop (a service, the offscreen platform) there is no
        // theme at all, or only the bare hicolor one.
        const QString atual = QIcon::themeName();
        if (atual.isEmpty() || atual == QStringLiteral("hicolor")) {
            QIcon::setThemeName(adwaita);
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
