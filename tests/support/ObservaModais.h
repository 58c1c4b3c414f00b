#pragma once

#include <QObject>
#include <QStringList>

namespace suporte {

// While it exists, notes the title of every modal window that is shown and
// closes it at once, so a test that expects no question sees one that came
// without waiting on it.
class ObservaModais : public QObject {
public:
    ObservaModais();
    const QStringList& Titulos() const { return FTitulos; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList FTitulos;
};

} // namespace suporte
