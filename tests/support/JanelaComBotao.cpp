/*
 * A test window with a counting button, plus a click sent through the window's native handle at
 * the widget's centre instead of straight to the widget, so modality rules decide whether it
 * arrives.
 */
#include "support/JanelaComBotao.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace suporte {

void CliqueDoUsuario(QWidget* alvo) {
    QWidget* janela = alvo->window();
    // The centre is mapped into window coordinates because the click is delivered to the window
    // handle, not to the widget.
    QTest::mouseClick(janela->windowHandle(), Qt::LeftButton, {}, alvo->mapTo(janela, alvo->rect().center()));
    QApplication::processEvents();
}

JanelaComBotao::JanelaComBotao(const QString& titulo) {
    setWindowTitle(titulo);
    auto* botao = new QPushButton(QStringLiteral("Avançar"), this);
    connect(botao, &QPushButton::clicked, this, [this] { ++FCliques; });
    (new QVBoxLayout(this))->addWidget(botao);
    resize(300, 200);
    show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(this)) << titulo.toStdString();
}

int JanelaComBotao::Clica() {
    const int antes = FCliques;
    CliqueDoUsuario(findChild<QPushButton*>());
    return FCliques - antes;
}

} // namespace suporte
