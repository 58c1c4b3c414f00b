#pragma once

#include "ui/OrvNavegaEnter.h"

#include <QComboBox>
#include <QStringList>

// A drop-down list whose every item carries a hidden value at the same
// position in ItemsValues (a code behind the name shown). F9 shows the values
// in front of the items and hides them again; Esc brings back the selection
// the window started with.
class TListComboBox : public TNavegaEnter<TListComboBox, QComboBox> {
    Q_OBJECT

public:
    explicit TListComboBox(QWidget* parent = nullptr);

    // Minimum width in pixels of the dropped-down list; -1 leaves the
    // toolkit's width.
    int MenuWidth() const { return FMenuWidth; }
    void SetMenuWidth(int Valor);

    QStringList& ItemsValues() { return FItemsValues; }
    const QStringList& ItemsValues() const { return FItemsValues; }
    void SetItemsValues(const QStringList& Valor) { FItemsValues = Valor; }

    // Whether the items now show their values in front of their texts.
    bool ShowValue() const { return FShowValue; }

    // The value of the selected item; empty without a selection or a value.
    QString ValueText() const;

    // Ends the window's set-up: the selection now is the one Esc restores,
    // and MenuWidth (unless -1) applies to the list.
    void Loaded();
    void RestoreIniValues();
    // Sorts the items by their texts, each value staying with its item; does
    // nothing unless every item has exactly one value.
    void SortAll();
    // Shows the values in front of the items ("3 || Produção"), or hides them.
    void AlternaValores();

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void AplicaLarguraMenu();

    int FMenuWidth = 0;
    QStringList FItemsValues;
    int FIniIndex = -1;
    bool FShowValue = false;
};
