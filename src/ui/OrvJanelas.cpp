/*
 * Chooses the application's font and places dialogs. Tahoma is looked up by name among installed
 * families, loaded from Wine's font file when absent, and set at 11 pixels; dialog owners and
 * centring come from Qt's top-level windows and screens.
 */
#include "ui/OrvJanelas.h"

#include "ui/MetricasFonte.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QScreen>
#include <QWidget>

QString FamiliaInstalada(const QStringList& Desejadas) {
    // The installed families come from Qt's font database, so a font added with
    // addApplicationFontFromData counts once loaded.
    return PrimeiraFamiliaInstalada(Desejadas, QFontDatabase::families());
}

QFont FonteTahoma() {
    QFont fonte = QApplication::font();
    const QString familia = FamiliaInstalada({QStringLiteral("Tahoma")});
    if (!familia.isEmpty())
        fonte.setFamily(familia);
    return fonte;
}

void UsaFonteTahoma() {
    const QString tahoma = QStringLiteral("Tahoma");
    if (FamiliaInstalada({tahoma}).isEmpty()) {
        // Regular only: Wine's bold has bold widths on strokes of regular
        // weight, so bold is better made from the regular outlines.
        QFile arquivo(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
        if (arquivo.open(QIODevice::ReadOnly))
            QFontDatabase::addApplicationFontFromData(MetricasDoWindows(arquivo.readAll()));
        // Checked again because the file may be missing or unreadable, leaving the application
        // font as it was.
        if (FamiliaInstalada({tahoma}).isEmpty())
            return;
    }
    QFont fonte = FonteTahoma();
    fonte.setPixelSize(11);
    QApplication::setFont(fonte);
}

QString PrimeiraFamiliaInstalada(const QStringList& Desejadas, const QStringList& Instaladas) {
    for (const QString& desejada : Desejadas)
        for (const QString& instalada : Instaladas)
            if (desejada.compare(instalada, Qt::CaseInsensitive) == 0)
                return instalada;
    return {};
}

QWidget* JanelaPrincipal() {
    const QWidgetList janelas = QApplication::topLevelWidgets();
    // Ordinary means a window type of exactly Qt::Window; the order is that of Qt's top-level
    // list.
    for (QWidget* janela : janelas)
        if (janela->isVisible() && janela->windowType() == Qt::Window)
            return janela;
    return nullptr;
}

QWidget* JanelaDona() {
    if (QWidget* ativa = QApplication::activeWindow())
        return ativa;
    return JanelaPrincipal();
}

void CentraNaJanela(QWidget& Janela, const QWidget* Dono) {
    // Centres the widget's size over the owner's frame, or over the available area of the widget's
    // screen.
    const QRect area = Dono ? Dono->frameGeometry() : Janela.screen()->availableGeometry();
    QRect destino(QPoint(), Janela.size());
    destino.moveCenter(area.center());
    Janela.move(destino.topLeft());
}
