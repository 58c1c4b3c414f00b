/*
 * Drives modal dialogs from tests: a callback waits on a short timer, re-armed until a new visible
 * modal widget appears, then runs on that widget. RespondeMensagens chains such callbacks to
 * answer message dialogs in turn, recording each one's text and its focused button; buttons are
 * found by object name first, then by caption.
 */
#include "support/Dialogos.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace suporte {

namespace {

// Looks again on every turn of the event loop until the new dialog is shown;
// a modal dialog runs its own loop, so the look goes on inside it.
void AguardaModal(QPointer<QWidget> anterior, std::shared_ptr<std::function<void(QWidget*)>> resposta) {
    QTimer::singleShot(10, [anterior, resposta] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != anterior && modal->isVisible())
            (*resposta)(modal);
        else
            AguardaModal(anterior, resposta);
    });
}

// Gives the caption as read: "&Save (3)" is cut at the first " (" and every "&" is removed,
// leaving "Save".
QString LegendaLida(QString legenda) {
    const qsizetype contagem = legenda.indexOf(QStringLiteral(" ("));
    if (contagem >= 0)
        legenda.truncate(contagem);
    return legenda.remove(u'&');
}

} // namespace

void RespondeModal(std::function<void(QWidget* dialogo)> resposta) {
    // The callback goes into a shared_ptr, so each re-armed timer lambda copies one pointer and
    // all of them refer to the same function.
    AguardaModal(QApplication::activeModalWidget(),
                 std::make_shared<std::function<void(QWidget*)>>(std::move(resposta)));
}

namespace {

void RespondeProxima(std::shared_ptr<QList<MensagemVista>> vistas, QStringList restantes) {
    if (restantes.isEmpty())
        return;
    RespondeModal([vistas, restantes](QWidget* dialogo) mutable {
        // A modal without a "Message" label, such as a progress window, is passed over by waiting
        // for the next one with the same remaining buttons.
        const auto* mensagem = dialogo->findChild<QLabel*>(QStringLiteral("Message"));
        if (!mensagem) {
            RespondeProxima(vistas, restantes);
            return;
        }
        const QWidget* foco = dialogo->focusWidget();
        vistas->append({mensagem->text(), foco ? foco->objectName() : QString()});
        // The next wait is armed before the click, so a dialog that the click itself opens is
        // already being watched for.
        const QString botao = restantes.takeFirst();
        RespondeProxima(vistas, restantes);
        Clica(dialogo, botao);
    });
}

} // namespace

std::shared_ptr<QList<MensagemVista>> RespondeMensagens(const QStringList& Botoes) {
    auto vistas = std::make_shared<QList<MensagemVista>>();
    RespondeProxima(vistas, Botoes);
    return vistas;
}

void ClicaNoModal(const QString& botao) {
    RespondeModal([botao](QWidget* dialogo) { Clica(dialogo, botao); });
}

void LeEClicaNoModal(const QString& botao, QString& titulo, QString& mensagem) {
    RespondeModal([botao, &titulo, &mensagem](QWidget* dialogo) {
        titulo = dialogo->windowTitle();
        const QLabel* texto = dialogo->findChild<QLabel*>(QStringLiteral("Message"));
        mensagem = texto ? texto->text() : QString();
        Clica(dialogo, botao);
    });
}

QAbstractButton* Botao(const QWidget* janela, const QString& botao) {
    const QList<QAbstractButton*> botoes = janela->findChildren<QAbstractButton*>();
    for (QAbstractButton* candidato : botoes)
        if (candidato->objectName() == botao)
            return candidato;
    // Object names are tried on all buttons before any caption, so a name match wins even over an
    // earlier button whose caption matches.
    for (QAbstractButton* candidato : botoes)
        if (LegendaLida(candidato->text()) == LegendaLida(botao))
            return candidato;
    return nullptr;
}

void Clica(QWidget* janela, const QString& botao) {
    if (QAbstractButton* alvo = Botao(janela, botao)) {
        alvo->click();
        return;
    }
    ADD_FAILURE() << "the window \"" << janela->windowTitle().toStdString() << "\" has no button \""
                  << botao.toStdString() << "\"";
    janela->close();
}

void Tecla(QWidget* janela, Qt::Key tecla, Qt::KeyboardModifiers modificadores) {
    QWidget* foco = janela->focusWidget();
    // Falls back to the window itself when nothing in it has the focus.
    QTest::keyClick(foco ? foco : janela, tecla, modificadores);
}

} // namespace suporte
