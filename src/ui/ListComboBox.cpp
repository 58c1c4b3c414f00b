#include "ui/ListComboBox.h"

#include <QAbstractItemView>
#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// The items being sorted: each exchange moves an item's text, its value and
// its position before the sort together.
struct TItensOrdenados {
    QStringList Textos;
    QStringList Valores;
    std::vector<int> Origem;

    void Troca(int a, int b) {
        Textos.swapItemsAt(a, b);
        Valores.swapItemsAt(a, b);
        std::swap(Origem[a], Origem[b]);
    }
};

// Partition sort with the middle element as pivot, comparing texts by their
// character codes, case and accents included. The pivot is followed when an
// exchange moves it.
void QuickSort(TItensOrdenados& Itens, int L, int R) {
    const auto Compara = [&Itens](int a, int b) { return Itens.Textos[a].compare(Itens.Textos[b]); };
    int I = L;
    do {
        I = L;
        int J = R;
        int P = (L + R) / 2;
        do {
            while (Compara(I, P) < 0)
                ++I;
            while (Compara(J, P) > 0)
                --J;
            if (I <= J) {
                if (I != J)
                    Itens.Troca(I, J);
                if (P == I)
                    P = J;
                else if (P == J)
                    P = I;
                ++I;
                --J;
            }
        } while (I <= J);
        if (L < J)
            QuickSort(Itens, L, J);
        L = I;
    } while (I < R);
}

} // namespace

TListComboBox::TListComboBox(QWidget* parent) : TNavegaEnter(parent) {}

void TListComboBox::SetMenuWidth(int Valor) {
    FMenuWidth = Valor;
    AplicaLarguraMenu();
}

QString TListComboBox::ValueText() const {
    const int Indice = currentIndex();
    return Indice >= 0 && Indice < FItemsValues.size() ? FItemsValues[Indice] : QString();
}

void TListComboBox::Loaded() {
    FIniIndex = currentIndex();
    if (FMenuWidth >= 0)
        AplicaLarguraMenu();
}

void TListComboBox::RestoreIniValues() {
    setCurrentIndex(FIniIndex);
}

void TListComboBox::SortAll() {
    if (count() == 0 || FItemsValues.size() != count())
        return;
    TItensOrdenados Itens{{}, FItemsValues, std::vector<int>(size_t(count()))};
    std::iota(Itens.Origem.begin(), Itens.Origem.end(), 0);
    for (int i = 0; i < count(); ++i)
        Itens.Textos << itemText(i);
    QuickSort(Itens, 0, count() - 1);
    const int Selecionado = currentIndex();
    for (int i = 0; i < count(); ++i)
        setItemText(i, Itens.Textos[i]);
    FItemsValues = Itens.Valores;
    // The selection stays on the item the user chose, wherever it went.
    const auto Novo = std::find(Itens.Origem.begin(), Itens.Origem.end(), Selecionado);
    setCurrentIndex(Novo == Itens.Origem.end() ? -1 : int(Novo - Itens.Origem.begin()));
}

void TListComboBox::AlternaValores() {
    const int Selecionado = currentIndex();
    const QString Separador = QStringLiteral(" || ");
    setUpdatesEnabled(false);
    for (int i = 0; i < count(); ++i) {
        // An item without a value stays as it is.
        if (i >= FItemsValues.size())
            continue;
        const QString& Valor = FItemsValues[i];
        setItemText(i, FShowValue ? itemText(i).mid(Valor.size() + Separador.size())
                                  : Valor + Separador + itemText(i));
    }
    FShowValue = !FShowValue;
    setUpdatesEnabled(true);
    setCurrentIndex(Selecionado);
}

void TListComboBox::keyPressEvent(QKeyEvent* Event) {
    switch (Event->key()) {
    case Qt::Key_Escape:
        if (!EscapeDoDialogo(Event))
            RestoreIniValues();
        break;
    case Qt::Key_F9:
        AlternaValores();
        break;
    default:
        TNavegaEnter::keyPressEvent(Event);
    }
}

void TListComboBox::AplicaLarguraMenu() {
    view()->setMinimumWidth(std::max(0, FMenuWidth));
}
