/*
 * An application-wide event filter that records and closes each modal window when it receives its
 * Show event.
 */
#include "support/ObservaModais.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace suporte {

ObservaModais::ObservaModais() {
    qApp->installEventFilter(this);
}

bool ObservaModais::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        auto* janela = qobject_cast<QWidget*>(watched);
        if (janela && janela->isWindow() && janela->isModal()) {
            FTitulos << janela->windowTitle();
            // Closed through a queued call, after the show has finished, instead of inside the
            // Show event.
            QMetaObject::invokeMethod(janela, &QWidget::close, Qt::QueuedConnection);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace suporte
