#pragma once

#include "util/OrvRegistry.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <vector>

class QLabel;
class QPushButton;
class QTreeView;
class TCertificado;
class TCertificados;
class ModeloCertificados;

// True when the end of validity lies 30 whole days or less away from Agora,
// before or after it: such a certificate is shown in red.
bool VencimentoProximo(TDateTime ValidoFim, TDateTime Agora);

// The list from which the user picks one certificate.
class TFormCertificadoSelect : public QDialog {
    Q_OBJECT
public:
    // Columns of ListCerts, in order.
    enum Coluna { colTipo, colCPFCNPJ, colEmitidoPara, colValidade, colEmitidoPor, NumColunas };

    explicit TFormCertificadoSelect(QWidget* parent = nullptr);
    ~TFormCertificadoSelect() override;

    // The entries to list, shown sorted by Descricao; the window does not own them.
    void DefineCertificados(const std::vector<TCertificado*>& Certificados);
    const std::vector<TCertificado*>& Certs() const { return FCerts; }
    // The entry of the selected line, or none.
    TCertificado* Selecionado() const;

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ListCertsColumnClick(int Coluna);
    void BtnOkClick();

    std::vector<TCertificado*> FCerts;
    QList<QIcon> CertImgs;
    QTreeView* ListCerts;
    ModeloCertificados* FModelo;
    QLabel* LabelCount;
    QPushButton* BtnOk;
    QPushButton* BtnCancel;
};

// Shows the selection window over the entries of Certs and answers the one
// the user confirmed, or none when the window was cancelled.
TCertificado* SelecionaCertificado(const std::vector<TCertificado*>& Certs);
// The same over every entry of Lista, which keeps owning them.
TCertificado* Seleciona(const TCertificados& Lista);
