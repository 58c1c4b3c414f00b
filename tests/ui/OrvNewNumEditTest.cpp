/*
 * Drives a numeric edit field through simulated key presses, mouse clicks and clipboard pastes in
 * a real window, then checks the text it shows. Each test gets a fresh window from the fixture.
 * The window holds two fields, so leaving the first one has somewhere to send focus. Once per
 * suite, the Brazilian locale and decimal rounding are installed, which is why the expected
 * strings use a comma for decimals and a dot for thousands. The calculator tests open the popup
 * with F3 or the button, type into the popup and read its history memo. The last test saves a
 * screenshot built from the window and the popup.
 */
#include "ui/OrvNewNumEdit.h"

#include "platform/LocaleBr.h"
#include "support/Sandbox.h"
#include "ui/DecimalRounding.h"
#include "ui/OrvCalculadora.h"

#include <QApplication>
#include <QClipboard>
#include <QPainter>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Turns the text into std::string so EXPECT_EQ compares and prints plain strings rather than
// QString objects.
std::string S(const QString& t) {
    return t.toStdString();
}

// A window with two numeric fields, the first one focused, as a person
// finds a form.
class NumEditTeclado : public testing::Test {
protected:
    // Runs once for the suite, before any SetUp, so every test sees comma decimals; nothing in
    // this fixture undoes these settings.
    static void SetUpTestSuite() {
        plataforma::AplicaLocaleBr();
        InstalaDecimalRound();
    }

    // The window is shown and made active before setFocus so that focus is real; the Return test
    // checks that focus moves on to Outro.
    void SetUp() override {
        Janela = std::make_unique<QWidget>();
        auto* Layout = new QVBoxLayout(Janela.get());
        Campo = new TOrvNewNumEdit(Janela.get());
        Outro = new TOrvNewNumEdit(Janela.get());
        Layout->addWidget(Campo);
        Layout->addWidget(Outro);
        Janela->show();
        QApplication::setActiveWindow(Janela.get());
        Campo->setFocus();
    }

    // Sends each character to Campo as its own key click and stops at the terminating null, so an
    // empty string sends nothing.
    void Digita(const char* Teclas) {
        for (const char* c = Teclas; *c; ++c)
            QTest::keyClick(Campo, *c);
    }

    // Owns the window; both fields are its children, so the raw pointers below are valid only
    // while it lives.
    std::unique_ptr<QWidget> Janela;
    TOrvNewNumEdit* Campo = nullptr;
    TOrvNewNumEdit* Outro = nullptr;
};

// '+' steps the integer by one and selects the result; eight '-' presses from 6 would reach -2,
// but the value stops at 0.
TEST_F(NumEditTeclado, MaisEMenosPassoAPassoNoInteiro) {
    Campo->SetAsInteger(5);
    QTest::keyClick(Campo, '+');
    EXPECT_EQ(S(Campo->text()), "6");
    EXPECT_EQ(S(Campo->selectedText()), "6");
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(Campo, '-');
    EXPECT_EQ(S(Campo->text()), "0"); // MinValue 0 counts without HasMinValue
}

TEST_F(NumEditTeclado, DNegativaECPositiva) {
    Campo->SetAsInteger(5);
    QTest::keyClick(Campo, 'D');
    EXPECT_EQ(S(Campo->text()), "-5");
    EXPECT_EQ(S(Campo->selectedText()), "-5");
    QTest::keyClick(Campo, 'c');
    EXPECT_EQ(S(Campo->text()), "5");
}

// Trace: 2147483646 plus one is the largest 32-bit int, and a further '+' leaves it there instead
// of wrapping to a negative number.
TEST_F(NumEditTeclado, SemMaximoContaAteOMaiorInteiroDe32Bits) {
    Campo->SetAsInteger(2147483646);
    QTest::keyClick(Campo, '+');
    EXPECT_EQ(S(Campo->text()), "2147483647");
    QTest::keyClick(Campo, '+');
    EXPECT_EQ(S(Campo->text()), "2147483647");
}

// In float format '+' and '-' set the sign instead of stepping, so 7,50 becomes -7,50 and then
// 7,50 again.
TEST_F(NumEditTeclado, MaisEMenosNoRealMudamOSinal) {
    Campo->SetDisplayFormat(dfFloat);
    Campo->SetDecimalPlaces(2);
    Campo->SetValue(7.5L);
    QTest::keyClick(Campo, '-');
    EXPECT_EQ(S(Campo->text()), "-7,50");
    QTest::keyClick(Campo, '+');
    EXPECT_EQ(S(Campo->text()), "7,50");
}

TEST_F(NumEditTeclado, CampoSomenteLeituraIgnoraComandos) {
    Campo->SetAsInteger(5);
    Campo->setReadOnly(true);
    for (const char c : {'+', 'D'})
        QTest::keyClick(Campo, c);
    EXPECT_EQ(S(Campo->text()), "5");
}

// Typing "1.5," gives 1,5: the dot is entered as the separator, and the final comma is refused
// because the text already holds one.
TEST_F(NumEditTeclado, PontoDigitaAVirgulaESegundaVirgulaEhRecusada) {
    Campo->SetDisplayFormat(dfFloat);
    Campo->SetDecimalPlaces(2);
    Campo->setText(QString());
    Digita("1.5,");
    EXPECT_EQ(S(Campo->text()), "1,5");
    // A separator replacing the selection that holds the first one is taken.
    Campo->setSelection(0, 2);
    Digita(",");
    EXPECT_EQ(S(Campo->text()), ",5");
}

// The keypad decimal key inserts the locale separator at the cursor, after the 3.
TEST_F(NumEditTeclado, TeclaDecimalDoTecladoNumericoDigitaOSeparador) {
    Campo->SetDisplayFormat(dfFloat);
    Campo->setText(QStringLiteral("3"));
    Campo->setCursorPosition(1);
    QTest::keyClick(Campo, Qt::Key_Period, Qt::KeypadModifier);
    EXPECT_EQ(S(Campo->text()), "3,");
}

// Each display format listed below runs with a fresh fixture window.
class LetrasNuncaEntram : public NumEditTeclado,
                          public testing::WithParamInterface<TJvValidateEditDisplayFormat> {};

TEST_P(LetrasNuncaEntram, EmNenhumFormatoNumerico) {
    Campo->SetDisplayFormat(GetParam());
    Campo->SetAsInteger(1);
    const QString Antes = Campo->text();
    // Moves the cursor to the end without selecting, so the typed keys would append to the text
    // rather than replace it.
    Campo->end(false);
    Digita("aEfx%#(");
    EXPECT_EQ(S(Campo->text()), S(Antes));
}

INSTANTIATE_TEST_SUITE_P(Formatos, LetrasNuncaEntram,
                         testing::Values(dfInteger, dfFloat, dfCurrency, dfPercent, dfScientific, dfYear,
                                         dfDecimal, dfHex, dfBinary, dfOctal, dfFloatFixed, dfFloatGeneral));

// Even with a minimum of -10 and the cursor at the end, '-' steps 3 down to 2 instead of inserting
// a minus sign.
TEST_F(NumEditTeclado, MenosNuncaEhDigitado) {
    Campo->SetMinValue(-10);
    Campo->SetAsInteger(3);
    Campo->end(false);
    QTest::keyClick(Campo, '-');
    EXPECT_EQ(S(Campo->text()), "2");
}

// Esc brings back 42, the value set before the typing, and selects it.
TEST_F(NumEditTeclado, EscRestauraOUltimoValorConfirmado) {
    Campo->SetAsInteger(42);
    Campo->selectAll();
    Digita("99");
    EXPECT_EQ(S(Campo->text()), "99");
    QTest::keyClick(Campo, Qt::Key_Escape);
    EXPECT_EQ(S(Campo->text()), "42");
    EXPECT_EQ(S(Campo->selectedText()), "42");
}

// 70000 is above the maximum of 65535, so Return moves focus to Outro, clamps the value and fires
// OnValueChanged exactly once.
TEST_F(NumEditTeclado, SairDoCampoConfirmaOQueFoiDigitado) {
    Campo->SetMaxValue(65535);
    Campo->SetHasMaxValue(true);
    int Mudancas = 0;
    Campo->OnValueChanged = [&] { ++Mudancas; };
    Campo->selectAll();
    Digita("70000");
    QTest::keyClick(Campo, Qt::Key_Return);
    EXPECT_TRUE(Outro->hasFocus());
    EXPECT_EQ(S(Campo->text()), "65535");
    EXPECT_EQ(Mudancas, 1);
}

// After the paste, EditText keeps only 1234,56 without the symbol or grouping, text() shows the
// formatted currency, and OnAfterPaste fires.
TEST_F(NumEditTeclado, ColarMoedaFicaComOQueOFormatoAceita) {
    Campo->SetDisplayFormat(dfCurrency);
    bool Colou = false;
    Campo->OnAfterPaste = [&](TOrvCustomEdit*) { Colou = true; };
    QApplication::clipboard()->setText(QStringLiteral("R$ 1.234,56"));
    Campo->selectAll();
    QTest::keyClick(Campo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(S(Campo->EditText()), "1234,56");
    EXPECT_EQ(S(Campo->text()), "R$ 1.234,56");
    EXPECT_EQ(S(Campo->selectedText()), "R$ 1.234,56");
    EXPECT_TRUE(Colou);
}

// Only the digits 1, 2, 3 and 4 from the clipboard survive in an integer field.
TEST_F(NumEditTeclado, ColarLixoNoInteiroFicaComOsDigitos) {
    QApplication::clipboard()->setText(QStringLiteral("x12;rm -rf 34\n"));
    Campo->selectAll();
    QTest::keyClick(Campo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(S(Campo->text()), "1234");
}

TEST_F(NumEditTeclado, ColarEmCampoSomenteLeituraEhIgnorado) {
    Campo->SetAsInteger(5);
    Campo->setReadOnly(true);
    QApplication::clipboard()->setText(QStringLiteral("77"));
    QTest::keyClick(Campo, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(S(Campo->text()), "5");
}

// --- Calculator ---

QStringList Historico(const TOrvNewNumEdit* Campo) {
    // An empty memo gives an empty list; splitting an empty QString would instead give one empty
    // string.
    const QString Texto = Campo->HistoryMemo()->toPlainText();
    return Texto.isEmpty() ? QStringList() : Texto.split(QLatin1Char('\n'));
}

// Sends the keys to the calculator widget rather than to the field.
void TeclasNaCalculadora(TOrvNewNumEdit* Campo, const char* Teclas) {
    for (const char* c = Teclas; *c; ++c)
        QTest::keyClick(Campo->Calculadora(), *c);
}

// The popup size and memo geometry are pinned exactly, and the display starts from the field's
// value, 8.
TEST_F(NumEditTeclado, CalculadoraAbreComF3ComOTamanhoCerto) {
    Campo->SetAsInteger(8);
    QTest::keyClick(Campo, Qt::Key_F3);
    ASSERT_TRUE(Campo->PopupVisible());
    EXPECT_EQ(Campo->Calculadora()->size(), QSize(247, 127));
    EXPECT_EQ(Campo->HistoryMemo()->geometry(), QRect(135, 6, 104, 113));
    EXPECT_EQ(S(Campo->Calculadora()->Visor()), "8");
}

// The history logs each operand in the field's format with two decimals, followed by its operator
// key. For example, "1234.5+" logs "1.234,50 +" and "3=" logs "3,00 =". The field itself gets the
// plain display value, 1237,5.
TEST_F(NumEditTeclado, HistoricoDasOperacoes) {
    Campo->SetDisplayFormat(dfFloat);
    Campo->SetDecimalPlaces(2);
    QTest::mouseClick(Campo->Button(), Qt::LeftButton);
    ASSERT_TRUE(Campo->PopupVisible());
    TeclasNaCalculadora(Campo, "1234.5+3=");
    EXPECT_EQ(Historico(Campo), (QStringList{QStringLiteral("1.234,50 +"), QStringLiteral("3,00 =")}));
    EXPECT_EQ(S(Campo->text()), "1237,5"); // the field follows the display
    TeclasNaCalculadora(Campo, "9Q");
    EXPECT_EQ(Historico(Campo).last(), QStringLiteral("9,00 q"));
    // The sign button is looked up in the panel by its object name.
    QTest::mouseClick(Campo->Calculadora()->Painel()->findChild<QToolButton*>(QStringLiteral("Botao±")),
                      Qt::LeftButton);
    EXPECT_EQ(Historico(Campo).last(), QStringLiteral("3,00 _"));
    EXPECT_EQ(S(Campo->text()), "-3");
    EXPECT_EQ(S(Campo->Calculadora()->Visor()), "-3");
    TeclasNaCalculadora(Campo, "R");
    EXPECT_EQ(Historico(Campo).last(), QStringLiteral("-3,00 r"));
    TeclasNaCalculadora(Campo, "c");
    EXPECT_TRUE(Historico(Campo).isEmpty());
}

// Return in the calculator acts as '=' and leaves the popup open; F3 inside the popup closes it
// and writes 42 into the field.
TEST_F(NumEditTeclado, EnterNaCalculadoraEhIgualEF3DevolveOResultado) {
    QTest::keyClick(Campo, Qt::Key_F3);
    TeclasNaCalculadora(Campo, "6*7");
    QTest::keyClick(Campo->Calculadora(), Qt::Key_Return);
    EXPECT_EQ(S(Campo->Calculadora()->Visor()), "42");
    EXPECT_TRUE(Campo->PopupVisible());
    QTest::keyClick(Campo->Calculadora(), Qt::Key_F3);
    EXPECT_FALSE(Campo->PopupVisible());
    EXPECT_EQ(S(Campo->text()), "42");
    EXPECT_EQ(Campo->AsInteger(), 42);
}

// Digits typed in the calculator show in the field as they are typed, but Esc puts back 5.
TEST_F(NumEditTeclado, EscFechaACalculadoraSemMudarOCampo) {
    Campo->SetAsInteger(5);
    QTest::keyClick(Campo, Qt::Key_F3);
    TeclasNaCalculadora(Campo, "99");
    EXPECT_EQ(S(Campo->text()), "99");
    QTest::keyClick(Campo->Calculadora(), Qt::Key_Escape);
    EXPECT_FALSE(Campo->PopupVisible());
    EXPECT_EQ(S(Campo->text()), "5");
}

// The display shows "Erro", and closing the popup with F3 leaves the field at 5.
TEST_F(NumEditTeclado, DivisaoPorZeroNaoMudaOCampo) {
    Campo->SetAsInteger(5);
    QTest::keyClick(Campo, Qt::Key_F3);
    TeclasNaCalculadora(Campo, "1/0=");
    EXPECT_EQ(S(Campo->Calculadora()->Visor()), "Erro");
    QTest::keyClick(Campo->Calculadora(), Qt::Key_F3);
    EXPECT_EQ(S(Campo->text()), "5");
}

// With OnButtonClick set, F3 calls the handler once and does not open the popup.
TEST_F(NumEditTeclado, BotaoComOnButtonClickNaoAbreACalculadora) {
    int Cliques = 0;
    Campo->OnButtonClick = [&](TOrvNewComboEdit*) { ++Cliques; };
    QTest::keyClick(Campo, Qt::Key_F3);
    EXPECT_EQ(Cliques, 1);
    EXPECT_FALSE(Campo->PopupVisible());
}

TEST_F(NumEditTeclado, ClearEsvaziaOHistorico) {
    QTest::keyClick(Campo, Qt::Key_F3);
    TeclasNaCalculadora(Campo, "2+");
    ASSERT_EQ(Historico(Campo).size(), 1);
    // Closes the popup first; Clear then sets the field to 0 and empties the history.
    Campo->Calculadora()->Fecha(false);
    Campo->Clear();
    EXPECT_TRUE(Historico(Campo).isEmpty());
    EXPECT_EQ(S(Campo->text()), "0");
}

TEST_F(NumEditTeclado, TelaComACalculadoraAberta) {
    Janela->setWindowTitle(QStringLiteral("TOrvNewNumEdit"));
    Janela->resize(260, 80);
    Campo->SetDisplayFormat(dfCurrency);
    Campo->SetValue(1234.5L);
    QTest::keyClick(Campo, Qt::Key_F3);
    TeclasNaCalculadora(Campo, "1234.5+100*2=");
    TOrvCalculadora* Calc = Campo->Calculadora();
    // The field's bottom-left corner in window coordinates, where the popup is drawn in the
    // composite image.
    const QPoint Origem = Campo->mapTo(Janela.get(), QPoint(0, Campo->height()));
    // The image height is the larger of the window height and the bottom of the popup, so the
    // popup is never cut off.
    QImage Tela(Janela->width(), std::max(Janela->height(), Origem.y() + Calc->height()),
                QImage::Format_ARGB32);
    Tela.fill(Qt::white);
    QPainter p(&Tela);
    p.drawPixmap(0, 0, Janela->grab());
    p.drawPixmap(Origem, Calc->grab());
    p.end();
    const QString Arquivo =
        suporte::Sandbox::PastaTelas() + QStringLiteral("/TOrvNewNumEdit-calculadora.png");
    // The test fails only if the image cannot be written; its pixels are not compared.
    EXPECT_TRUE(Tela.save(Arquivo)) << S(Arquivo);
}

} // namespace
