#include "ui/OrvDialogs.h"

#include "ui/UnitInfoDialog.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTranslator>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace {

// One button kind of the message dialogs: its name inside the dialog, its
// caption, the result it gives, and the text the toolkit uses for its own
// button of that kind (accelerator "&" left out), which the start-up
// localisation replaces by the same caption.
struct TBotaoMensagem {
    QStringView Nome;
    QStringView Legenda;
    int Resultado;
    QStringView TextoToolkit;
};

// In kind order, which is also the order the buttons stand in the dialog.
constexpr std::array<TBotaoMensagem, 12> BotoesMensagem{{
    {u"Yes", u"&Sim", mrYes, u"Yes"},
    {u"No", u"&Não", mrNo, u"No"},
    {u"OK", u"Ok", mrOk, u"OK"},
    {u"Cancel", u"Cancelar", mrCancel, u"Cancel"},
    {u"Abort", u"A&bortar", mrAbort, u"Abort"},
    {u"Retry", u"Tenta&r", mrRetry, u"Retry"},
    {u"Ignore", u"&Ignorar", mrIgnore, u"Ignore"},
    {u"All", u"&Todos", mrAll, u""},
    {u"NoToAll", u"Não para todos", mrNoToAll, u"No to All"},
    {u"YesToAll", u"Sim para todos", mrYesToAll, u"Yes to All"},
    {u"Help", u"&Ajuda", mrNone, u"Help"},
    {u"Close", u"&Fechar", mrClose, u"Close"},
}};

bool TipoBotaoValido(int tipo) {
    return tipo >= 0 && tipo < static_cast<int>(BotoesMensagem.size());
}

struct TTipoMensagem {
    QStringView Titulo;
    QStyle::StandardPixmap Icone;
};

constexpr std::array<TTipoMensagem, 4> TiposMensagem{{
    {u"Aviso", QStyle::SP_MessageBoxWarning},
    {u"Erro", QStyle::SP_MessageBoxCritical},
    {u"Informação", QStyle::SP_MessageBoxInformation},
    {u"Confirmação", QStyle::SP_MessageBoxQuestion},
}};

// The message label treats "&" as an accelerator prefix, so every lone "&"
// of the text gets a twin; a pair already doubled by the caller stays a pair.
QString DobraEComerciais(const QString& texto) {
    QString dobrado;
    dobrado.reserve(texto.size() + 8);
    for (qsizetype i = 0; i < texto.size(); ++i) {
        dobrado += texto[i];
        if (texto[i] == u'&') {
            if (i + 1 < texto.size() && texto[i + 1] == u'&')
                ++i;
            dobrado += u'&';
        }
    }
    return dobrado;
}

// What a label with accelerator prefixes shows: the prefix itself is not
// drawn, so "&&" reads as one "&". Line breaks come as "\r\n".
QString TextoComPrefixos(const QString& texto) {
    QString visivel;
    visivel.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] == u'&' && i + 1 < texto.size())
            ++i;
        visivel += texto[i];
    }
    return visivel.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Caption of a counting-down button: its own caption, without the count a
// former tick left after it, and the seconds still to go.
QString LegendaContagem(const QString& legenda, qint64 segundos) {
    const qsizetype inicioContagem = legenda.indexOf(QStringLiteral(" ("));
    const QString propria = inicioContagem >= 0 ? legenda.left(inicioContagem) : legenda;
    return QStringLiteral("%1 (%2)").arg(propria, QString::number(segundos));
}

class TMessageForm : public QDialog {
public:
    TMessageForm(const QString& texto, TMsgDlgType tipo, const std::set<int>& botoes) {
        const TTipoMensagem& dados = TiposMensagem.at(static_cast<std::size_t>(tipo));
        setObjectName(QStringLiteral("MessageForm"));
        setWindowTitle(dados.Titulo.toString());
        setFont(FonteMensagem());

        auto* imagem = new QLabel(this);
        imagem->setObjectName(QStringLiteral("Image"));
        const int lado = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        imagem->setPixmap(style()->standardIcon(dados.Icone, nullptr, this).pixmap(lado, lado));

        auto* mensagem = new QLabel(this);
        mensagem->setObjectName(QStringLiteral("Message"));
        mensagem->setTextFormat(Qt::PlainText);
        mensagem->setWordWrap(true);
        mensagem->setText(TextoComPrefixos(DobraEComerciais(texto)));
        // Lines break only past half the screen's width, so a short text
        // stands on one line.
        const int limite = screen()->availableGeometry().width() / 2;
        mensagem->setMinimumWidth(
            mensagem->fontMetrics()
                .boundingRect(QRect(0, 0, limite, 0), Qt::TextWordWrap, mensagem->text())
                .width());

        auto* fila = new QHBoxLayout;
        fila->addStretch();
        for (const int tipoBotao : botoes)
            fila->addWidget(CriaBotao(tipoBotao));
        fila->addStretch();

        auto* grade = new QGridLayout(this);
        grade->setSizeConstraint(QLayout::SetFixedSize);
        grade->addWidget(imagem, 0, 0, Qt::AlignTop);
        grade->addWidget(mensagem, 0, 1);
        grade->addLayout(fila, 1, 0, 1, 2);

        if (QPushButton* padrao = PrimeiroBotao({mbOK, mbYes, mbRetry}))
            padrao->setDefault(true);
        FBotaoEsc = PrimeiroBotao({mbCancel, mbNo, mbOK});
    }

    // The button of that kind, or nullptr when the dialog does not show one.
    QPushButton* Botao(int tipo) const {
        const auto achado = FBotoes.find(tipo);
        return achado != FBotoes.end() ? achado->second : nullptr;
    }

protected:
    void keyPressEvent(QKeyEvent* evento) override {
        if (evento->matches(QKeySequence::Cancel)) {
            // Esc presses the cancel button; without one it does nothing.
            if (FBotaoEsc)
                FBotaoEsc->click();
            return;
        }
        QDialog::keyPressEvent(evento);
    }

    // Closing the dialog from its title bar cancels it.
    void reject() override { done(mrCancel); }

private:
    QPushButton* CriaBotao(int tipo) {
        const TBotaoMensagem& dados = BotoesMensagem.at(static_cast<std::size_t>(tipo));
        auto* botao = new QPushButton(dados.Legenda.toString(), this);
        botao->setObjectName(dados.Nome.toString());
        botao->setAutoDefault(true);
        const int resultado = dados.Resultado;
        connect(botao, &QPushButton::clicked, this, [this, resultado] {
            // The help button gives no result and so leaves the dialog open.
            if (resultado == mrNone)
                ShowInfo(QStringLiteral("Ajuda indisponível"));
            else
                done(resultado);
        });
        FBotoes.emplace(tipo, botao);
        return botao;
    }

    QPushButton* PrimeiroBotao(std::initializer_list<int> preferidos) const {
        for (const int tipo : preferidos)
            if (QPushButton* botao = Botao(tipo))
                return botao;
        return nullptr;
    }

    std::map<int, QPushButton*> FBotoes;
    QPushButton* FBotaoEsc = nullptr;
};

// Counts the time-out down on one button of a message dialog and presses it
// when the time is up. Lives exactly as long as the dialog's call.
class TTimerObj {
public:
    TTimerObj(int timeOut, TMessageForm& form, int botao)
        : FTimeOut(static_cast<quint32>(timeOut)), FForm(form), FButton(botao) {
        FTimer.setInterval(1000);
        FTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { TimerTick(); });
        FIniTick.start();
    }

    // Starts counting and shows the count at once, before the dialog appears.
    void Inicia() {
        FTimer.start();
        TimerTick();
    }

private:
    void TimerTick() {
        QPushButton* botao = FForm.Botao(FButton);
        if (!botao)
            return;
        const qint64 restante = qint64{FTimeOut} - FIniTick.elapsed();
        // Seconds are counted up: a tick that comes a few milliseconds after
        // its second still shows that second, so the caption reads (5), (4) ...
        // (1) and the button is pressed when the time-out has run out.
        const qint64 segundos = restante > 0 ? (restante + 999) / 1000 : 0;
        if (segundos > 0) {
            botao->setText(LegendaContagem(botao->text(), segundos));
        } else {
            FTimer.stop();
            botao->click();
        }
    }

    QTimer FTimer;
    quint32 FTimeOut;
    QElapsedTimer FIniTick;
    TMessageForm& FForm;
    int FButton;
};

// Windows rounding of a scaled value, as dialog-unit layouts use it.
int MulDiv(int numero, int multiplicador, int divisor) {
    return static_cast<int>(std::lround(static_cast<double>(numero) * multiplicador / divisor));
}

// Blanks before a caption so that it shows centred in a title bar Largura
// pixels wide, leaving room for the window's buttons; none when the caption
// does not fit.
QString CentraLegenda(const QString& legenda, int largura, const QFontMetrics& metricas) {
    const int folga = (largura - metricas.horizontalAdvance(legenda) - 20) / 2;
    QString entrada;
    if (folga >= 0) {
        do
            entrada += u' ';
        while (metricas.horizontalAdvance(entrada) <= folga);
    }
    return entrada + legenda;
}

constexpr std::size_t MaxAguarde = 10;

std::vector<std::unique_ptr<TInfoDialog>>& PilhaAguarde() {
    static std::vector<std::unique_ptr<TInfoDialog>> pilha;
    // Windows still open at the end go with the application, while it can
    // still destroy them.
    static const bool limpezaRegistrada = [] {
        qAddPostRoutine([] { PilhaAguarde().clear(); });
        return true;
    }();
    Q_UNUSED(limpezaRegistrada);
    return pilha;
}

// Portuguese texts for the toolkit's own standard buttons, in every context
// that asks for them, so that dialogs built by the toolkit speak the same
// language as ours.
class TTradutorDialogos : public QTranslator {
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* contexto, const char* texto, const char* /*desambiguacao*/,
                      int /*n*/) const override {
        static const std::set<QByteArray> contextos{"QPlatformTheme", "QGnomeTheme", "QDialogButtonBox",
                                                    "QMessageBox"};
        if (!contextos.contains(QByteArray(contexto)))
            return {};
        const QString semPrefixo = QString::fromUtf8(texto).remove(u'&');
        for (const TBotaoMensagem& botao : BotoesMensagem)
            if (!botao.TextoToolkit.isEmpty() && botao.TextoToolkit == semPrefixo)
                return botao.Legenda.toString();
        return {};
    }
};

std::optional<QFont>& FonteMensagemEscolhida() {
    static std::optional<QFont> fonte;
    return fonte;
}

} // namespace

int MensagemDlg(const QString& Texto, TMsgDlgType Tipo, const TMsgDlgButtons& Botoes, int TimeOut) {
    std::set<int> tipos;
    for (const int tipo : Botoes)
        if (TipoBotaoValido(tipo))
            tipos.insert(tipo);

    TMessageForm form(Texto, Tipo, tipos);
    std::optional<TTimerObj> timer;
    if (!tipos.empty()) {
        const int primeiro = Botoes.front();
        if (TimeOut >= 0)
            timer.emplace(TimeOut, form, primeiro);
        // Enter and Space press the first button the caller listed.
        if (QPushButton* botao = form.Botao(primeiro))
            botao->setFocus();
    }
    if (timer)
        timer->Inicia();
    form.adjustSize();
    CentraNaJanela(form, JanelaDona());
    return form.exec();
}

int MsgErro(const QString& Texto, const TMsgDlgButtons& Botoes, int TimeOut) {
    return MensagemDlg(Texto, mtError, Botoes, TimeOut);
}

int MsgAviso(const QString& Texto, const TMsgDlgButtons& Botoes, int TimeOut) {
    return MensagemDlg(Texto, mtWarning, Botoes, TimeOut);
}

int MsgInfo(const QString& Texto, const TMsgDlgButtons& Botoes, int TimeOut) {
    return MensagemDlg(Texto, mtInformation, Botoes, TimeOut);
}

int MsgConfirma(const QString& Texto, const TMsgDlgButtons& Botoes, int TimeOut) {
    return MensagemDlg(Texto, mtConfirmation, Botoes, TimeOut);
}

int ShowErro(const QString& Texto) {
    return MsgErro(Texto, {mbOK});
}

void ShowInfo(const QString& Texto) {
    MsgInfo(Texto, {mbOK});
}

int Pergunta(const QString& Texto) {
    return MsgConfirma(Texto, {mbOK, mbCancel});
}

bool PedeSenha(const QString& Caption, const QString& Label, QString& Senha) {
    QDialog form;
    form.setObjectName(QStringLiteral("FormSenha"));
    form.setFont(FonteTahoma());
    form.setWindowTitle(Caption);

    // Laid out in dialog units: a quarter of the average letter's width and an
    // eighth of its height.
    const QFontMetrics metricas(form.font());
    const int largura =
        metricas.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
        52;
    const int altura = metricas.height();
    const auto x = [largura](int unidades) { return MulDiv(unidades, largura, 4); };
    const auto y = [altura](int unidades) { return MulDiv(unidades, altura, 8); };
    form.setFixedSize(x(180), y(63));

    auto* rotulo = new QLabel(&form);
    rotulo->setObjectName(QStringLiteral("LabelSenha"));
    rotulo->setTextFormat(Qt::PlainText);
    rotulo->setText(Label);
    rotulo->move(x(8), y(8));
    rotulo->adjustSize();

    // The password look also keeps the text from being copied or cut out.
    auto* edit = new QLineEdit(&form);
    edit->setObjectName(QStringLiteral("EditSenha"));
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(255);
    edit->setText(Senha);
    edit->setGeometry(rotulo->x(), y(19), x(164), edit->sizeHint().height());

    auto* ok = new QPushButton(QStringLiteral("Ok"), &form);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    ok->setGeometry(x(38), y(41), x(50), y(14));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &form, &QDialog::accept);

    auto* cancela = new QPushButton(QStringLiteral("Cancelar"), &form);
    cancela->setObjectName(QStringLiteral("ButtonCancelar"));
    cancela->setGeometry(x(92), y(41), x(50), y(14));
    QObject::connect(cancela, &QPushButton::clicked, &form, &QDialog::reject);

    CentraNaJanela(form, JanelaDona());
    if (form.exec() != QDialog::Accepted)
        return false;
    Senha = edit->text().trimmed();
    return true;
}

void MostraAguarde(const QString& Caption, const QString& Info) {
    auto& pilha = PilhaAguarde();
    if (pilha.size() >= MaxAguarde) {
        ShowErro(QStringLiteral("Número de janelas excedido!"));
        return;
    }
    TInfoDialog& janela = *pilha.emplace_back(std::make_unique<TInfoDialog>());
    janela.setWindowTitle(CentraLegenda(Caption, janela.width(), QFontMetrics(janela.font())));
    if (!Info.isEmpty())
        janela.LabelInfo()->setText(Info);
    janela.show();
    QCoreApplication::processEvents();
}

void FechaAguarde() {
    auto& pilha = PilhaAguarde();
    if (pilha.empty())
        return;
    pilha.back()->hide();
    pilha.pop_back();
}

int AguardesAbertos() {
    return static_cast<int>(PilhaAguarde().size());
}

void LocalizaDialogos() {
    static QPointer<TTradutorDialogos> tradutor;
    if (!tradutor) {
        tradutor = new TTradutorDialogos(QCoreApplication::instance());
        QCoreApplication::installTranslator(tradutor);
    }
    const QString familia =
        FamiliaInstalada({QStringLiteral("Segoe UI"), QStringLiteral("Tahoma"), QStringLiteral("Verdana")});
    if (!familia.isEmpty()) {
        QFont fonte = QApplication::font();
        fonte.setFamily(familia);
        FonteMensagemEscolhida() = fonte;
    }
}

QFont FonteMensagem() {
    return FonteMensagemEscolhida().value_or(QApplication::font());
}
