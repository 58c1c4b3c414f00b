/*
 * Builds a pop-up calculator from a table of buttons and runs it as a small state machine. Every
 * input, whether a mouse click or a character passed to Tecla, ends in Clique, which tells the
 * button by its object name and sends digits to Digita and the rest to Opera. FAcumulado holds the
 * left operand, FOperador the pending binary operation, FNovoNumero whether the next digit starts
 * a fresh number, and FErro whether the display shows an error that only C clears. Hiding the
 * pop-up emits Fechou, which is accepted unless Esc or an error closed it.
 */
#include "ui/OrvCalculadora.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <cmath>

namespace {

struct TBotao {
    const char* Legenda;
    int Coluna;
    int Linha;
};

// A button sits at x = 4 + Coluna * 26 and y = 27 + Linha * 19, so "=" at (2, 4) lands at (56,
// 103).
constexpr TBotao Botoes[] = {
    {"C", 0, 0}, {"±", 1, 0}, {"%", 2, 0}, {"sqrt", 3, 0}, {"1/x", 4, 0}, {"7", 0, 1}, {"8", 1, 1},
    {"9", 2, 1}, {"/", 3, 1}, {"4", 0, 2}, {"5", 1, 2},    {"6", 2, 2},   {"*", 3, 2}, {"1", 0, 3},
    {"2", 1, 3}, {"3", 2, 3}, {"-", 3, 3}, {"0", 0, 4},    {",", 1, 4},   {"=", 2, 4}, {"+", 3, 4},
};

// Sizes of the pop-up and its parts, in pixels.
constexpr int Largura = 247;
constexpr int Altura = 127;
constexpr int LarguraBotao = 25;
constexpr int AlturaBotao = 18;
// Digits stop being added once the display text, sign and decimal separator included, reaches 18
// characters.
constexpr int MaxDigitos = 18;

// These keys stand for buttons with longer captions; any other character names its button
// directly, and Tecla ignores a character that has no button.
QString LegendaDaTecla(QChar K) {
    switch (K.unicode()) {
    case 'Q':
        return QStringLiteral("sqrt");
    case 'R':
        return QStringLiteral("1/x");
    case '_':
        return QStringLiteral("±");
    default:
        return K;
    }
}

} // namespace

TOrvCalculadora::TOrvCalculadora(QWidget* parent)
    : QFrame(parent, Qt::Popup), FFormato(TFormatoLocal::De()), FVisor(new QLineEdit(this)),
      FPainel(new QFrame(this)) {
    setObjectName(QStringLiteral("Calculadora"));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setFixedSize(Largura, Altura);
    FPainel->setObjectName(QStringLiteral("Painel"));
    FPainel->setGeometry(0, 0, Largura, Altura);
    FPainel->setAutoFillBackground(true);
    // The panel was created after the display and fills the whole frame, so the display is moved
    // into it to stay visible on top.
    FVisor->setParent(FPainel);
    FVisor->setObjectName(QStringLiteral("Visor"));
    FVisor->setReadOnly(true);
    FVisor->setFocusPolicy(Qt::NoFocus);
    FVisor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // 5 * 25 + 4 = 129 pixels spans the five button columns, the last of which ends at 4 + 4 * 26
    // + 25 = 133.
    FVisor->setGeometry(4, 4, 5 * LarguraBotao + 4, 20);
    for (const TBotao& b : Botoes) {
        auto* Botao = new QToolButton(FPainel);
        const QString Legenda = QString::fromUtf8(b.Legenda);
        // The comma button shows the locale's decimal separator but keeps "," in its object name,
        // which Clique and Tecla look up.
        Botao->setText(Legenda == QLatin1String(",") ? QString(FFormato.DecimalSeparator) : Legenda);
        Botao->setObjectName(QStringLiteral("Botao") + Legenda);
        Botao->setFocusPolicy(Qt::NoFocus);
        Botao->setGeometry(4 + b.Coluna * (LarguraBotao + 1), 27 + b.Linha * (AlturaBotao + 1), LarguraBotao,
                           AlturaBotao);
        connect(Botao, &QToolButton::clicked, this, [this, Botao] { Clique(Botao); });
    }
    MostraValor(0);
}

void TOrvCalculadora::Abre(QWidget* Abaixo, long double Valor) {
    // Each opening starts with no pending operation and no error; MostraValor also sets
    // FNovoNumero, so the first digit typed replaces Valor.
    FAcumulado = 0;
    FOperador.clear();
    FErro = false;
    FAceito = true;
    MostraValor(Valor);
    move(Abaixo->mapToGlobal(QPoint(0, Abaixo->height())));
    show();
}

void TOrvCalculadora::Fecha(bool Aceito) {
    FAceito = Aceito;
    hide();
}

void TOrvCalculadora::hideEvent(QHideEvent* Event) {
    QFrame::hideEvent(Event);
    // FAceito goes back to true so that a later close by clicking outside the pop-up, which calls
    // no Fecha, counts as accepted; an error on the display refuses in every case.
    const bool Aceito = FAceito && !FErro;
    FAceito = true;
    emit Fechou(Aceito);
}

long double TOrvCalculadora::Valor() const {
    return LeRealLeniente(FVisor->text(), FFormato);
}

QString TOrvCalculadora::Visor() const {
    return FVisor->text();
}

void TOrvCalculadora::keyPressEvent(QKeyEvent* Event) {
    // Keys other than Esc are dropped unless a field has set OnTecla.
    if (Event->key() == Qt::Key_Escape)
        Fecha(false);
    else if (OnTecla)
        OnTecla(Event);
}

void TOrvCalculadora::Tecla(QChar K) {
    if (K == QLatin1Char('\b')) {
        // Backspace edits only a number being typed and does nothing after a result or an error;
        // erasing from "-5" leaves "-", which is shown as "0".
        if (!FNovoNumero && !FErro) {
            QString Texto = FVisor->text();
            Texto.chop(1);
            MostraVisor(Texto.isEmpty() || Texto == QLatin1String("-") ? QStringLiteral("0") : Texto);
        }
        return;
    }
    const QString Legenda = K == FFormato.DecimalSeparator ? QStringLiteral(",") : LegendaDaTecla(K);
    if (auto* Botao = FPainel->findChild<QToolButton*>(QStringLiteral("Botao") + Legenda))
        Botao->click();
}

void TOrvCalculadora::Clique(const QToolButton* Botao) {
    // Drops the five letters of "Botao" from the object name, so "Botao1/x" gives "1/x".
    const QString Legenda = Botao->objectName().mid(5);
    if (Legenda == QLatin1String("C")) {
        FAcumulado = 0;
        FOperador.clear();
        FErro = false;
        MostraValor(0);
    } else if (FErro) {
        return;
    } else if (Legenda.size() == 1 && (Legenda[0].isDigit() || Legenda == QLatin1String(","))) {
        Digita(Legenda);
    } else {
        Opera(Legenda);
    }
}

void TOrvCalculadora::Digita(const QString& Caractere) {
    const QString Digito = Caractere == QLatin1String(",") ? QString(FFormato.DecimalSeparator) : Caractere;
    // After a result the new number starts from "0", so typing 5 gives "5" and typing the
    // separator gives "0" followed by the separator.
    QString Texto = FNovoNumero ? QStringLiteral("0") : FVisor->text();
    FNovoNumero = false;
    if (Digito == FFormato.DecimalSeparator) {
        if (!Texto.contains(Digito))
            Texto += Digito;
    } else if (Texto.size() < MaxDigitos) {
        Texto = Texto == QLatin1String("0") ? Digito : Texto + Digito;
    }
    MostraVisor(Texto);
}

void TOrvCalculadora::Opera(const QString& Operador) {
    const long double X = Valor();
    if (Operador == QStringLiteral("±")) {
        MostraValor(-X);
        // MostraValor has marked a new number; this undoes that so the digits typed next extend
        // the negated value.
        FNovoNumero = false;
    } else if (Operador == QLatin1String("sqrt")) {
        MostraValor(X < 0 ? std::nanl("") : std::sqrt(X));
    } else if (Operador == QLatin1String("1/x")) {
        MostraValor(X == 0 ? std::nanl("") : 1.0L / X);
    } else if (Operador == QLatin1String("%")) {
        // Takes a percentage of the left operand: with 200 pending and 5 on the display, it shows
        // 10.
        MostraValor(FAcumulado * X / 100.0L);
    } else {
        // Trace of 2 + 3 =: "+" finds no operator and stores 2 in FAcumulado; typing 3 clears
        // FNovoNumero; "=" runs Calcula, which shows 5 and clears the operator. Two operators
        // pressed in a row only replace the pending one.
        if (!FOperador.isEmpty() && !FNovoNumero)
            Calcula();
        else if (FOperador.isEmpty())
            FAcumulado = X;
        FOperador = Operador == QLatin1String("=") ? QString() : Operador;
        FNovoNumero = true;
    }
}

void TOrvCalculadora::Calcula() {
    const long double X = Valor();
    long double R = X;
    if (FOperador == QLatin1String("+"))
        R = FAcumulado + X;
    else if (FOperador == QLatin1String("-"))
        R = FAcumulado - X;
    else if (FOperador == QLatin1String("*"))
        R = FAcumulado * X;
    else if (FOperador == QLatin1String("/"))
        R = X == 0 ? std::nanl("") : FAcumulado / X;
    FAcumulado = R;
    MostraValor(R);
}

void TOrvCalculadora::MostraValor(long double Valor) {
    FNovoNumero = true;
    // Any NaN or infinity, whether from the square root of a negative, from 1/0 or from an
    // overflow, sets the error state and shows "Erro".
    FErro = !std::isfinite(Valor);
    MostraVisor(FErro ? QStringLiteral("Erro") : FormataGeral(Valor, 15, FFormato));
}

void TOrvCalculadora::MostraVisor(const QString& Texto) {
    FVisor->setText(Texto);
    // Every change to the display, typed or computed, is announced through VisorMudou.
    emit VisorMudou(Texto);
}
