#include "util/ConfiguracaoRenovex.h"

#include "util/OrvRegistry.h"

#include <QStandardPaths>

namespace ConfiguracaoRenovex {

namespace {

// The key opened for reading under one root (values pinned by the maker live
// under HKEY_LOCAL_MACHINE); when the key is missing every read gives its
// default instead of reading the root's own values.
class Leitura {
public:
    explicit Leitura(plataforma::RaizRegistro Raiz = plataforma::RaizRegistro::CurrentUser)
        : FRegistro(Raiz), FAberta(FRegistro.OpenKeyReadOnly(QLatin1String(Chave))) {}

    QString Texto(const char* Nome, const QString& Padrao = {}) const {
        return FAberta ? FRegistro.ReadString(QLatin1String(Nome), Padrao) : Padrao;
    }
    qint32 Inteiro(const char* Nome, qint32 Padrao) const {
        return FAberta ? FRegistro.ReadInteger(QLatin1String(Nome), Padrao) : Padrao;
    }

private:
    TOrvRegistry FRegistro;
    bool FAberta;
};

// The key under HKEY_CURRENT_USER opened for writing, created when missing.
class Gravacao {
public:
    Gravacao() { FRegistro.OpenKey(QLatin1String(Chave), true); }
    TOrvRegistry* operator->() { return &FRegistro; }

private:
    TOrvRegistry FRegistro;
};

} // namespace

bool Auto() {
    return Leitura().Inteiro(Valor::Auto, 0) > 0;
}

void GravaAuto(bool Ligado) {
    Gravacao()->WriteInteger(QLatin1String(Valor::Auto), Ligado ? 1 : 0);
}

QString BD() {
    return Leitura().Texto(Valor::BD);
}

void GravaBD(const QString& Nome) {
    Gravacao()->WriteString(QLatin1String(Valor::BD), Nome);
}

QString Base() {
    return Leitura().Texto(Valor::Base);
}

void GravaBase(const QString& Pasta) {
    Gravacao()->WriteString(QLatin1String(Valor::Base), Pasta);
}

QString Servidor() {
    return Leitura().Texto(Valor::Servidor);
}

QByteArray ChaveAcesso() {
    return Leitura().Texto(Valor::ChaveAcesso).toUtf8();
}

QString SenhaPacote() {
    return Leitura().Texto(Valor::SenhaPacote, QLatin1String(SenhaPacotePadrao));
}

QString PastaCopias() {
    const QString padrao = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/orvanta/Renovex/Copias");
    const QString pasta = Leitura().Texto(Valor::PastaCopias).trimmed();
    return pasta.isEmpty() ? padrao : pasta;
}

int CopiasMantidas() {
    constexpr qint32 Padrao = 3;
    const qint32 quantas = Leitura().Inteiro(Valor::CopiasMantidas, Padrao);
    return quantas > 0 ? quantas : Padrao;
}

} // namespace ConfiguracaoRenovex
