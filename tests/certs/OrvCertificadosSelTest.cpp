/*
 * Exercises the certificate selection window through its public calls and through real header
 * clicks, keys and double clicks. It checks column titles and widths, the initial order by holder,
 * sorting, line colours and the modal choice made by SelecionaCertificado. The Selecao fixture
 * owns four detached entries in dono and passes borrowed pointers in certs, so the entries outlive
 * every form built from them. Helpers find the tree view by its object name, read the order the
 * form keeps through Certs(), read the text a line shows, and click a header section at its
 * centre. Tests that click show the window and wait until it is exposed first.
 */
#include "certs/janelas/OrvCertificadosSel.h"

#include "certs/BancoCertificados.h"
#include "certs/OrvCertificados.h"
#include "support/Dialogos.h"
#include "support/Listas.h"
#include "support/Sandbox.h"
#include "util/OrvUtils.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Builds an entry with no certificate context behind it, which the window shows with kind " ?".
// Validity starts 400 days ago and ends diasAteOFim days from now, so -40 gives one that ended
// forty days ago.
std::unique_ptr<TCertificado> Entrada(const char* descricao, const char* cpfcnpj, int diasAteOFim,
                                      const char* emissor) {
    auto cert = std::make_unique<TCertificado>();
    cert->SetDescricao(QString::fromUtf8(descricao));
    cert->SetCPFCNPJ(QString::fromUtf8(cpfcnpj));
    cert->SetValidoIni(ParaTDateTime(QDateTime::currentDateTime().addDays(-400)));
    cert->SetValidoFim(ParaTDateTime(QDateTime::currentDateTime().addDays(diasAteOFim)));
    cert->SetEmissor(QString::fromUtf8(emissor));
    return cert;
}

// Four holders whose order differs in every column; "alberto" in lower case
// sorts after the capitals.
class Selecao : public testing::Test {
protected:
    // The insertion order matches none of the sorted orders checked later. CARLOS and BRUNO share
    // a CPF, so sorting by CPF/CNPJ must fall back on the holder to order them.
    void SetUp() override {
        dono.push_back(Entrada("CARLOS", "111.444.777-35", 100, "AC B"));
        dono.push_back(Entrada("ANA", "11.222.333/0001-81", 300, "AC A"));
        dono.push_back(Entrada("BRUNO", "111.444.777-35", 5, "AC B"));
        dono.push_back(Entrada("alberto", "", -40, "AC A"));
        for (const auto& cert : dono)
            certs.push_back(cert.get());
    }

    std::vector<std::unique_ptr<TCertificado>> dono;
    std::vector<TCertificado*> certs;
};

QTreeView* Lista(QWidget* janela) {
    return janela->findChild<QTreeView*>(QStringLiteral("ListCerts"));
}

// Reads the form's own list, not the view, so it shows the order the form keeps after each sort.
QStringList Ordem(const TFormCertificadoSelect& form) {
    QStringList nomes;
    for (const TCertificado* cert : form.Certs())
        nomes << cert->Descricao();
    return nomes;
}

// What the list shows in a line, column by column.
QStringList Linha(QTreeView* lista, int linha) {
    QStringList textos;
    for (int c = 0; c < lista->model()->columnCount(); ++c)
        textos << lista->model()->index(linha, c).data().toString();
    return textos;
}

// The point is in the header viewport's coordinates: the section's left edge as laid out plus half
// its width, at mid height.
void ClicaNoCabecalho(QTreeView* lista, int coluna) {
    QHeaderView* cabecalho = lista->header();
    const QPoint ponto(cabecalho->sectionViewportPosition(coluna) + cabecalho->sectionSize(coluna) / 2,
                       cabecalho->height() / 2);
    QTest::mouseClick(cabecalho->viewport(), Qt::LeftButton, {}, ponto);
}

} // namespace

TEST_F(Selecao, WindowListsTheEntriesSortedByHolder) {
    TFormCertificadoSelect form;
    form.DefineCertificados(certs);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Selecione o certificado digital para utilização"));
    EXPECT_EQ(form.findChild<QLabel*>(QStringLiteral("LabelCount"))->text(),
              QStringLiteral("4 certificados digitais encontrados"));
    QTreeView* lista = Lista(&form);
    const std::pair<const char*, int> colunas[] = {
        {"Tipo", 45}, {"CNPJ/CPF", 120}, {"Emitido para", 200}, {"Validade", 120}, {"Emitido por", 135}};
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(lista->model()->headerData(c, Qt::Horizontal).toString(),
                  QString::fromUtf8(colunas[c].first));
        EXPECT_EQ(lista->columnWidth(c), colunas[c].second);
    }
    // The form sorts by holder inside DefineCertificados, before it is shown or any header is
    // clicked.
    EXPECT_EQ(Ordem(form), QStringList({"ANA", "BRUNO", "CARLOS", "alberto"}));
    // The validity column shows the end date with seconds; dono[1] is ANA, the first line after
    // sorting.
    const QString fim = DeTDateTime(dono[1]->ValidoFim()).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    EXPECT_EQ(Linha(lista, 0), QStringList({" ?", "11.222.333/0001-81", "ANA", fim, "AC A"}));
}

TEST_F(Selecao, ColumnClickSortsAscendingWithTheHolderBreakingTies) {
    TFormCertificadoSelect form;
    form.DefineCertificados(certs);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTreeView* lista = Lista(&form);
    // Each click starts from the order left by the previous one, and a second click on Validade
    // keeps the ascending order rather than reversing it. Ties are broken by holder: under Emitido
    // por, ANA and alberto share "AC A" and 'A' sorts before 'a'; under Tipo all kinds tie, giving
    // plain holder order.
    const std::pair<int, QStringList> casos[] = {
        {TFormCertificadoSelect::colCPFCNPJ, {"alberto", "ANA", "BRUNO", "CARLOS"}},
        {TFormCertificadoSelect::colValidade, {"alberto", "BRUNO", "CARLOS", "ANA"}},
        {TFormCertificadoSelect::colValidade,
         {"alberto", "BRUNO", "CARLOS", "ANA"}}, // again: still ascending
        {TFormCertificadoSelect::colEmitidoPor, {"ANA", "alberto", "BRUNO", "CARLOS"}},
        {TFormCertificadoSelect::colTipo, {"ANA", "BRUNO", "CARLOS", "alberto"}}, // every kind unknown
        {TFormCertificadoSelect::colValidade, {"alberto", "BRUNO", "CARLOS", "ANA"}},
        {TFormCertificadoSelect::colEmitidoPara, {"ANA", "BRUNO", "CARLOS", "alberto"}},
    };
    for (const auto& [coluna, ordem] : casos) {
        ClicaNoCabecalho(lista, coluna);
        EXPECT_EQ(Ordem(form), ordem) << coluna;
        // The lines show the new order.
        EXPECT_EQ(Linha(lista, 0).at(TFormCertificadoSelect::colEmitidoPara), ordem.first()) << coluna;
    }
}

// Two entries come from the test store, one with its key on a token and one in the store itself,
// and the third is detached. The holder names ascend in the opposite order, so only the kind can
// give the expected order.
TEST(TFormCertificadoSelect, KindSortsUnknownThenA1ThenA3) {
    certs_teste::BancoCertificados banco;
    banco.AdicionaNoToken(certs_teste::Modelo{.nome = "AAA NO TOKEN", .serial = "0E01"});
    banco.Adiciona(certs_teste::Modelo{.nome = "BBB NO BANCO", .serial = "0E02"});
    // Only the validity filter is on, since these models carry no CPF or CNPJ; doBanco owns the
    // two entries and must outlive the form.
    const TCertificados doBanco(true, false, false, QString());
    ASSERT_EQ(doBanco.Count(), 2);
    const auto semTipo = Entrada("CCC SEM CONTEXTO", "", 100, "AC A");
    std::vector<TCertificado*> certs{doBanco.Items(0), doBanco.Items(1), semTipo.get()};

    TFormCertificadoSelect form;
    form.DefineCertificados(certs);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ClicaNoCabecalho(Lista(&form), TFormCertificadoSelect::colTipo);
    EXPECT_EQ(Ordem(form), QStringList({"CCC SEM CONTEXTO", "BBB NO BANCO", "AAA NO TOKEN"}));
    const QStringList tipos{Linha(Lista(&form), 0).first(), Linha(Lista(&form), 1).first(),
                            Linha(Lista(&form), 2).first()};
    EXPECT_EQ(tipos, QStringList({" ?", " A1", " A3"}));
}

// Ten days before or after the end turns the holder red; forty days past, or 45 and 300 days
// ahead, keep the palette's text colour.
TEST(TFormCertificadoSelect, RedWithinThirtyDaysOfTheEndBeforeOrAfter) {
    const std::pair<int, bool> casos[] = {{-40, false}, {-10, true}, {10, true}, {45, false}, {300, false}};
    std::vector<std::unique_ptr<TCertificado>> dono;
    std::vector<TCertificado*> certs;
    for (const auto& [dias, vermelho] : casos) {
        // Named so that the list keeps the table's order.
        dono.push_back(
            Entrada(QByteArray::number(static_cast<int>(dono.size())).constData(), "", dias, "AC"));
        certs.push_back(dono.back().get());
    }
    TFormCertificadoSelect form;
    form.DefineCertificados(certs);
    const QAbstractItemModel* modelo = Lista(&form)->model();
    const QColor normal = QApplication::palette().color(QPalette::Text);
    for (int linha = 0; linha < static_cast<int>(std::size(casos)); ++linha) {
        const QModelIndex indice = modelo->index(linha, TFormCertificadoSelect::colEmitidoPara);
        EXPECT_EQ(indice.data(Qt::ForegroundRole).value<QColor>(),
                  casos[linha].second ? QColor(Qt::red) : normal)
            << casos[linha].first;
        // Lines alternate between the window colour and a light grey.
        EXPECT_EQ(indice.data(Qt::BackgroundRole).value<QColor>(),
                  linha % 2 ? QColor(0xEF, 0xEF, 0xEF) : QApplication::palette().color(QPalette::Base));
    }
}

// Differences are in days; 30.99 is inside and 31 outside on both sides of agora, which is just a
// fixed moment.
TEST(VencimentoProximo, ThirtyWholeDaysEitherSide) {
    const std::pair<double, bool> casos[] = {
        {0, true}, {30.99, true}, {31, false}, {-30.99, true}, {-31, false}, {400, false},
    };
    const TDateTime agora = 45000.5;
    for (const auto& [diferenca, proximo] : casos)
        EXPECT_EQ(VencimentoProximo(agora + diferenca, agora), proximo) << diferenca;
}

// The nested handlers answer, in turn, the selection window and the message box its Ok opens. With
// no line selected, Ok leaves the window visible, and Cancelar then makes SelecionaCertificado
// return null.
TEST_F(Selecao, OkWithoutALineShowsTheMessageAndStaysOpen) {
    QStringList textos;
    bool abertaDepois = false;
    suporte::RespondeModal([&](QWidget* janela) {
        suporte::RespondeModal([&](QWidget* mensagem) {
            for (const QLabel* rotulo : mensagem->findChildren<QLabel*>())
                textos << rotulo->text();
            suporte::Clica(mensagem, QStringLiteral("OK"));
        });
        // The inner handler is set up before this click because the message box it answers opens
        // during the click.
        suporte::Clica(janela, QStringLiteral("Ok"));
        abertaDepois = janela->isVisible();
        suporte::Clica(janela, QStringLiteral("Cancelar"));
    });
    EXPECT_EQ(SelecionaCertificado(certs), nullptr);
    EXPECT_TRUE(textos.contains(QStringLiteral("Favor selecionar um certificado digital para utilização.")))
        << textos.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(abertaDepois);
}

TEST_F(Selecao, EnterOrDoubleClickChoosesTheLine) {
    const std::function<void(QTreeView*, const QModelIndex&)> gestos[] = {
        [](QTreeView* lista, const QModelIndex& indice) {
            lista->setCurrentIndex(indice);
            QTest::keyClick(lista, Qt::Key_Return);
        },
        [](QTreeView* lista, const QModelIndex& indice) {
            // A double click starts with a click, which selects the line.
            const QPoint ponto = lista->visualRect(indice).center();
            QTest::mouseClick(lista->viewport(), Qt::LeftButton, {}, ponto);
            QTest::mouseDClick(lista->viewport(), Qt::LeftButton, {}, ponto);
        },
    };
    for (const auto& gesto : gestos) {
        suporte::RespondeModal([&](QWidget* janela) {
            QTreeView* lista = Lista(janela);
            gesto(lista, lista->model()->index(1, TFormCertificadoSelect::colEmitidoPara));
            // Cancelling keeps a window that stayed open from blocking the test.
            if (janela->isVisible()) {
                ADD_FAILURE() << "the window stayed open";
                suporte::Clica(janela, QStringLiteral("Cancelar"));
            }
        });
        const TCertificado* escolhido = SelecionaCertificado(certs);
        ASSERT_NE(escolhido, nullptr);
        EXPECT_EQ(escolhido->Descricao(), QStringLiteral("BRUNO"));
    }
}

// Saves a picture of the shown window with the first line selected. It expects no cut-off text in
// the kind, CPF/CNPJ and validity columns at their fixed widths.
TEST_F(Selecao, Tela) {
    TFormCertificadoSelect form;
    form.DefineCertificados(certs);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTreeView* lista = Lista(&form);
    lista->setCurrentIndex(lista->model()->index(0, 0));
    EXPECT_TRUE(
        form.grab().save(suporte::Sandbox::PastaTelas() + QStringLiteral("/TFormCertificadoSelect.png")));
    EXPECT_EQ(
        suporte::TextosCortados(*lista, {TFormCertificadoSelect::colTipo, TFormCertificadoSelect::colCPFCNPJ,
                                         TFormCertificadoSelect::colValidade}),
        QStringList());
}
