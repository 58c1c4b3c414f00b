#pragma once

#include <QString>
#include <QTreeWidget>
#include <vector>

// A read-only report list: whole rows selected, rows painted alternately in
// the window and the button-face colours, fixed columns. A column of width 0
// is hidden and only carries data for the code that fills the list.
class TListaRelatorio : public QTreeWidget {
    Q_OBJECT
public:
    struct Coluna {
        QString titulo;
        int largura = -1; // -1: the default width, 0: hidden
        Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
    };

    TListaRelatorio(const QString& Nome, const std::vector<Coluna>& Colunas, QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;

private:
    void AplicaCores();
};

// Keeps a list from repainting while it is refilled, however the filling ends.
class AtualizacaoEmLote {
public:
    explicit AtualizacaoEmLote(QWidget* Controle) : FControle(Controle) {
        FControle->setUpdatesEnabled(false);
    }
    ~AtualizacaoEmLote() { FControle->setUpdatesEnabled(true); }
    AtualizacaoEmLote(const AtualizacaoEmLote&) = delete;
    AtualizacaoEmLote& operator=(const AtualizacaoEmLote&) = delete;

private:
    QWidget* FControle;
};
