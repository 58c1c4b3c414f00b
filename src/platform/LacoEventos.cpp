#include "platform/LacoEventos.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace plataforma {

void LacoComPrazo::Executa() {
    QTimer prazo;
    prazo.setSingleShot(true);
    prazo.setTimerType(Qt::PreciseTimer);
    if (FLimite) {
        // A QTimer holds at most INT_MAX milliseconds (some 24 days) while a
        // wait may ask for up to 49 days: the timer is re-armed until the
        // deadline itself has passed.
        const QDeadlineTimer fim(*FLimite, Qt::PreciseTimer);
        const auto arma = [&] {
            prazo.start(
                static_cast<int>(std::min<qint64>(fim.remainingTime(), std::numeric_limits<int>::max())));
        };
        QObject::connect(&prazo, &QTimer::timeout, &FLaco, [&] {
            if (fim.hasExpired())
                FLaco.quit();
            else
                arma();
        });
        arma();
    }
    FLaco.exec();
}

} // namespace plataforma
