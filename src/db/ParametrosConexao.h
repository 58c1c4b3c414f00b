#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The Name=Value parameters of a connection definition or of a connection
// object, in the order they were given. Names compare without regard to case
// and keep the case they were first written with.
class TParametrosConexao {
public:
    using Item = QPair<QString, QString>;

    // The value of a parameter; empty when it is absent.
    QString Valor(const QString& Nome) const;
    bool Contem(const QString& Nome) const;
    // Sets a parameter; an empty value removes it.
    void Define(const QString& Nome, const QString& Valor);

    const QList<Item>& Itens() const { return FItens; }

private:
    qsizetype Posicao(const QString& Nome) const;

    QList<Item> FItens;
};
