/*
 * The certificate picker: a tree view shows FCerts through a table model holding references to the
 * dialog's vector and icons, so after the vector is sorted or replaced the model only has to be
 * told to redraw or reset. DefineCertificados fills the list sorted by holder, a header click
 * sorts again, Enter or a double click press OK, and OK accepts only with a line selected.
 * SelecionaCertificado runs the dialog modally and gives the chosen entry or null.
 */
#include "certs/janelas/OrvCertificadosSel.h"

#include "certs/OrvCertificados.h"
#include "certs/janelas/LayoutDialogo.h"
#include "ui/OrvDialogs.h"
#include "util/OrvUtils.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using Form = TFormCertificadoSelect;

// The virtual list's lines, read straight from the window's entries.
class ModeloCertificados : public QAbstractTableModel {
public:
    // Only references are kept, so the vector and icon list must live as long as the model; here
    // both belong to the dialog that parents it.
    ModeloCertificados(const std::vector<TCertificado*>& Certs, const QList<QIcon>& Imagens, QObject* parent)
        : QAbstractTableModel(parent), FCerts(Certs), FImagens(Imagens) {}

    int rowCount(const QModelIndex& parent) const override {
        // A flat list: no index has children.
        return parent.isValid() ? 0 : static_cast<int>(FCerts.size());
    }
    int columnCount(const QModelIndex&) const override { return Form::NumColunas; }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal)
            return {};
        static const QStringList titulos{QStringLiteral("Tipo"), QStringLiteral("CNPJ/CPF"),
                                         QStringLiteral("Emitido para"), QStringLiteral("Validade"),
                                         QStringLiteral("Emitido por")};
        if (role == Qt::DisplayRole)
            return titulos.value(section);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Alinhamento(section));
        return {};
    }

    QVariant data(const QModelIndex& index, int role) const override {
        // at() throws on a row outside the vector, so the view must never ask after the vector
        // shrinks without a reset.
        const TCertificado& cert = *FCerts.at(static_cast<std::size_t>(index.row()));
        switch (role) {
        case Qt::DisplayRole:
            return Texto(cert, index.column());
        case Qt::DecorationRole:
            // The type is used as an index into the icons; a type with no icon gets an empty one
            // from value().
            return index.column() == Form::colTipo ? FImagens.value(cert.Tipo()) : QVariant();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Alinhamento(index.column()));
        case Qt::BackgroundRole:
            // Odd rows are light grey, even rows the palette's base colour.
            return index.row() % 2 ? QColor(0xEF, 0xEF, 0xEF) : QApplication::palette().color(QPalette::Base);
        case Qt::ForegroundRole:
            // VencimentoProximo takes the absolute difference, so a certificate that expired
            // recently is red too: a difference of -12.5 gives 12.5, red; 30.9 floors to 30, red;
            // 31 is not.
            return VencimentoProximo(cert.ValidoFim(), ParaTDateTime(QDateTime::currentDateTime()))
                       ? QColor(Qt::red)
                       : QApplication::palette().color(QPalette::Text);
        default:
            return {};
        }
    }

    // Every line is drawn again from the entries.
    void Redesenha() {
        // With no entries index(0, 0) would be invalid, so no signal is sent.
        if (!FCerts.empty())
            Q_EMIT dataChanged(index(0, 0), index(rowCount({}) - 1, Form::NumColunas - 1));
    }

    // The vector has already changed by the time this is called; the reset makes the view read the
    // row count again and drops the selection.
    void Recarrega() {
        beginResetModel();
        endResetModel();
    }

private:
    static Qt::Alignment Alinhamento(int coluna) {
        const bool centrada = coluna == Form::colCPFCNPJ || coluna == Form::colValidade;
        return (centrada ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
    }

    static QString Texto(const TCertificado& Cert, int coluna) {
        switch (coluna) {
        case Form::colTipo:
            // The space keeps the text clear of the type icon.
            return QLatin1Char(' ') + TextoTipo(Cert.Tipo());
        case Form::colCPFCNPJ:
            return Cert.CPFCNPJ();
        case Form::colEmitidoPara:
            return Cert.Descricao();
        case Form::colValidade:
            return DeTDateTime(Cert.ValidoFim()).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        default:
            // Reached by colEmitidoPor and any other column.
            return Cert.Emissor();
        }
    }

    const std::vector<TCertificado*>& FCerts;
    const QList<QIcon>& FImagens;
};

namespace {

// Negative, zero or positive as a comes before, with or after b in that
// column; ties are left to the caller.
int Compara(const TCertificado& a, const TCertificado& b, int coluna) {
    switch (coluna) {
    case Form::colTipo:
        return static_cast<int>(a.Tipo()) - static_cast<int>(b.Tipo());
    case Form::colCPFCNPJ:
        return a.CPFCNPJ().compare(b.CPFCNPJ());
    case Form::colValidade:
        // The two comparisons give exactly -1, 0 or 1, whatever the size of the difference.
        return (a.ValidoFim() > b.ValidoFim()) - (a.ValidoFim() < b.ValidoFim());
    case Form::colEmitidoPor:
        return a.Emissor().compare(b.Emissor());
    // colEmitidoPara falls here, so its order comes entirely from the holder tie-break, which is
    // the same text.
    default:
        return 0;
    }
}

// Ascending by the column, then by the holder's name.
void Ordena(std::vector<TCertificado*>& Certs, int coluna) {
    // Always ascending: a second click on the same column gives the same order; stable_sort keeps
    // entries with equal keys in their previous order.
    std::stable_sort(Certs.begin(), Certs.end(), [coluna](const TCertificado* a, const TCertificado* b) {
        const int ordem = Compara(*a, *b, coluna);
        return ordem != 0 ? ordem < 0 : a->Descricao().compare(b->Descricao()) < 0;
    });
}

} // namespace

bool VencimentoProximo(TDateTime ValidoFim, TDateTime Agora) {
    return std::floor(std::abs(ValidoFim - Agora)) <= 30;
}

// Title, system menu and close button only; CertImgs, the model and the widgets are made before
// the body that wires them, and the model is parented to the dialog.
TFormCertificadoSelect::TFormCertificadoSelect(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      CertImgs{style()->standardIcon(QStyle::SP_MessageBoxQuestion),
               style()->standardIcon(QStyle::SP_ComputerIcon), style()->standardIcon(QStyle::SP_DriveFDIcon)},
      ListCerts(new QTreeView), FModelo(new ModeloCertificados(FCerts, CertImgs, this)),
      LabelCount(new QLabel(QStringLiteral("0 certificados digitais encontrados"))),
      BtnOk(new QPushButton(QStringLiteral("O&k"))), BtnCancel(new QPushButton(QStringLiteral("Cancelar"))) {
    setObjectName(QStringLiteral("FormCertificadoSelect"));
    setWindowTitle(QStringLiteral("Selecione o certificado digital para utilização"));

    ListCerts->setObjectName(QStringLiteral("ListCerts"));
    ListCerts->setModel(FModelo);
    ListCerts->setRootIsDecorated(false);
    ListCerts->setItemsExpandable(false);
    ListCerts->setUniformRowHeights(true);
    ListCerts->setAllColumnsShowFocus(true);
    ListCerts->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListCerts->setSelectionMode(QAbstractItemView::SingleSelection);
    ListCerts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListCerts->setIconSize(QSize(16, 16));
    ListCerts->header()->setStretchLastSection(false);
    ListCerts->header()->setSectionsMovable(false);
    ListCerts->header()->setSectionsClickable(true);
    // Fixed widths with no stretching last column; together 620 pixels inside the 680 of the fixed
    // window.
    const int larguras[Form::NumColunas] = {45, 120, 200, 120, 135};
    for (int c = 0; c < Form::NumColunas; ++c)
        ListCerts->setColumnWidth(c, larguras[c]);
    // Key presses reach the view itself but mouse double clicks reach its viewport, so both are
    // filtered.
    ListCerts->installEventFilter(this);
    ListCerts->viewport()->installEventFilter(this);
    connect(ListCerts->header(), &QHeaderView::sectionClicked, this,
            &TFormCertificadoSelect::ListCertsColumnClick);

    LabelCount->setObjectName(QStringLiteral("LabelCount"));
    LabelCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* grupo = new QGroupBox(QStringLiteral(" Certificados "));
    grupo->setObjectName(QStringLiteral("GroupCerts"));
    auto* layoutGrupo = new QVBoxLayout(grupo);
    layoutGrupo->addWidget(ListCerts);
    layoutGrupo->addWidget(LabelCount);

    connect(BtnOk, &QPushButton::clicked, this, &TFormCertificadoSelect::BtnOkClick);
    MontaDialogo(*this, grupo, BtnOk, BtnCancel);
    setFixedSize(680, 340);
}

TFormCertificadoSelect::~TFormCertificadoSelect() = default;

void TFormCertificadoSelect::DefineCertificados(const std::vector<TCertificado*>& Certificados) {
    // The pointers are copied, not the entries, and sorted by holder so the first view is in that
    // order.
    FCerts = Certificados;
    std::stable_sort(FCerts.begin(), FCerts.end(), [](const TCertificado* a, const TCertificado* b) {
        return a->Descricao().compare(b->Descricao()) < 0;
    });
    FModelo->Recarrega();
    LabelCount->setText(QStringLiteral("%1 certificados digitais encontrados").arg(FCerts.size()));
}

TCertificado* TFormCertificadoSelect::Selecionado() const {
    const QModelIndexList linhas = ListCerts->selectionModel()->selectedRows();
    return linhas.isEmpty() ? nullptr : FCerts.at(static_cast<std::size_t>(linhas.first().row()));
}

bool TFormCertificadoSelect::eventFilter(QObject* watched, QEvent* event) {
    const bool enter = watched == ListCerts && event->type() == QEvent::KeyPress &&
                       (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
    const bool duploClique = watched == ListCerts->viewport() && event->type() == QEvent::MouseButtonDblClick;
    if (!enter && !duploClique)
        return QDialog::eventFilter(watched, event);
    BtnOk->click();
    // Consumed, so the view does not also act on the Enter or the double click.
    return true;
}

void TFormCertificadoSelect::ListCertsColumnClick(int coluna) {
    Ordena(FCerts, coluna);
    // Only the data is signalled as changed; the row count stays the same.
    FModelo->Redesenha();
}

void TFormCertificadoSelect::BtnOkClick() {
    BtnOk->setFocus();
    if (Selecionado()) {
        accept();
        return;
    }
    // Without a selection the dialog stays open and focus returns to the list.
    ShowErro(QStringLiteral("Favor selecionar um certificado digital para utilização."));
    ListCerts->setFocus();
}

TCertificado* SelecionaCertificado(const std::vector<TCertificado*>& Certs) {
    TFormCertificadoSelect form;
    form.DefineCertificados(Certs);
    CentraNaJanela(form, JanelaPrincipal());
    // The dialog lives on the stack, so the selection is read after exec returns and before it is
    // destroyed; a rejected dialog gives null.
    return form.exec() == QDialog::Accepted ? form.Selecionado() : nullptr;
}

// The list's entries are taken in its own order; the dialog then sorts its copy.
TCertificado* Seleciona(const TCertificados& Lista) {
    std::vector<TCertificado*> certs;
    for (int i = 0; i < Lista.Count(); ++i)
        certs.push_back(Lista.Items(i));
    return SelecionaCertificado(certs);
}
