#pragma once

#include <QWidget>

class QFrame;
class QLabel;

// Small window that stays on top of everything while an operation runs,
// telling the user to wait. MostraAguarde and FechaAguarde keep a stack of
// them; nothing else creates one.
class TInfoDialog : public QWidget {
    Q_OBJECT

public:
    explicit TInfoDialog(QWidget* parent = nullptr);

    QLabel* LabelInfo() const { return FLabelInfo; }

private:
    QFrame* FPanel1;
    QLabel* FLabelInfo;
};
