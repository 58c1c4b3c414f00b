/*
 * Stores parameters as name/value pairs in insertion order, each found by a linear search that
 * ignores case. Define replaces a value in place and removes the pair when the value is empty.
 */
#include "db/ParametrosConexao.h"

qsizetype TParametrosConexao::Posicao(const QString& Nome) const {
    for (qsizetype i = 0; i < FItens.size(); ++i) {
        if (FItens[i].first.compare(Nome, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QString TParametrosConexao::Valor(const QString& Nome) const {
    const qsizetype i = Posicao(Nome);
    return i < 0 ? QString() : FItens[i].second;
}

bool TParametrosConexao::Contem(const QString& Nome) const {
    return Posicao(Nome) >= 0;
}

void TParametrosConexao::Define(const QString& Nome, const QString& Valor) {
    const qsizetype i = Posicao(Nome);
    if (Valor.isEmpty()) {
        if (i >= 0) {
            FItens.removeAt(i);
        }
    } else if (i >= 0) {
        FItens[i].second = Valor;
    } else {
        // A new pair keeps the caller's spelling of the name.
        FItens.append({Nome, Valor});
    }
}
