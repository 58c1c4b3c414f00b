#pragma once

#include "certs/OrvCertConfig.h"

#include <QDialog>

class QPushButton;
class TListComboBox;
class TOrvNewCheckBox;

// The certificate settings: the cryptography engine, the XML canonicaliser
// and the debug copies of the canonicalisations.
class TFormCertificados : public QDialog {
    Q_OBJECT
public:
    explicit TFormCertificados(TCertConfig& Config, QWidget* parent = nullptr);

private:
    void BtnOkClick();

    TCertConfig& FConfig;
    TListComboBox* ComboCrypto;
    TListComboBox* ComboCanon;
    TOrvNewCheckBox* CheckDebug;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
};

// Shows the settings window for Config; true when the person confirmed and
// the settings were stored.
bool Configura(TCertConfig& Config);
