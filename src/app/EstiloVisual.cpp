/*
 * Applies a named style built into the program's resources: a .qss sheet and an .ini palette, both
 * under :/estilos/, over a newly created Fusion style. The sheet, the base style and the palette
 * are all obtained and checked before anything is given to QApplication. So a missing or bad
 * resource throws EOrvErro and leaves the current look as it was.
 */
#include "app/EstiloVisual.h"

#include "platform/OrvExcecoes.h"

#include <QApplication>
#include <QFile>
#include <QMetaEnum>
#include <QPalette>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <memory>

namespace {

QString Recurso(const QString& Nome, const QString& Extensao) {
    return QStringLiteral(":/estilos/") + Nome + Extensao;
}

// Each key of the [Paleta] group names a QPalette::ColorRole. For example, Window=#ffffff sets the
// Window role, and roles not listed keep Base's colours. One unknown role or unreadable colour
// rejects the whole palette.
QPalette LePaleta(const QString& Nome, const QPalette& Base) {
    QSettings arquivo(Recurso(Nome, QStringLiteral(".ini")), QSettings::IniFormat);
    arquivo.beginGroup(QStringLiteral("Paleta"));
    const QStringList papeis = arquivo.childKeys();
    // An empty key list also covers a resource that does not exist.
    if (arquivo.status() != QSettings::NoError || papeis.isEmpty()) {
        throw EOrvErro(QStringLiteral("Paleta do estilo visual \"%1\" inválida!").arg(Nome));
    }
    const QMetaEnum tipos = QMetaEnum::fromType<QPalette::ColorRole>();
    QPalette paleta = Base;
    for (const QString& papel : papeis) {
        bool valido = false;
        const int indice = tipos.keyToValue(papel.toLatin1().constData(), &valido);
        const QColor cor(arquivo.value(papel).toString());
        if (!valido || !cor.isValid()) {
            throw EOrvErro(QStringLiteral("Paleta do estilo visual \"%1\" inválida: %2!").arg(Nome, papel));
        }
        paleta.setColor(static_cast<QPalette::ColorRole>(indice), cor);
    }
    return paleta;
}

QString LeFolhaEstilo(const QString& Nome) {
    QFile arquivo(Recurso(Nome, QStringLiteral(".qss")));
    if (!arquivo.open(QIODevice::ReadOnly | QIODevice::Text)) {
        throw EOrvErro(QStringLiteral("Estilo visual \"%1\" não encontrado!").arg(Nome));
    }
    return QString::fromUtf8(arquivo.readAll());
}

} // namespace

void AplicaEstiloVisual(const QString& Nome) {
    // Registers the resources built as estilos so that the :/estilos/ paths can be opened.
    Q_INIT_RESOURCE(estilos);
    const QString folha = LeFolhaEstilo(Nome);
    // The unique_ptr deletes the style if LePaleta throws before ownership passes to the
    // application.
    std::unique_ptr<QStyle> base(QStyleFactory::create(QStringLiteral("Fusion")));
    if (!base) {
        throw EOrvErro(QStringLiteral("Estilo visual \"%1\" indisponível!").arg(Nome));
    }
    const QPalette paleta = LePaleta(Nome, base->standardPalette());
    QApplication::setStyle(base.release()); // the application owns it from here on
    QApplication::setPalette(paleta);
    qApp->setStyleSheet(folha);
}
