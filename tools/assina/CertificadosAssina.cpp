#include "CertificadosAssina.h"

#include "platform/OrvExcecoes.h"
#include "util/OrvUtils.h"

#include <QRegularExpression>

namespace {

QString Data(TDateTime Valor) {
    return DeTDateTime(Valor).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Keeps only 0-9, so "12.345.678/0001-90" and "12345678000190" compare equal.
QString Digitos(QString Texto) {
    return Texto.remove(QRegularExpression(QStringLiteral("[^0-9]")));
}

// Every certificate with a key, valid or not.
std::unique_ptr<TCertificados> Todos() {
    auto lista = std::make_unique<TCertificados>(false, false, false, QString());
    lista->Localiza(false, false, false, QString());
    return lista;
}

// The one of Candidatos valid now that expires last; else the one that
// expires last.
TCertificado* MaisRecente(const std::vector<TCertificado*>& Candidatos) {
    const TDateTime agora = ParaTDateTime(QDateTime::currentDateTime());
    TCertificado* escolhido = nullptr;
    for (TCertificado* cert : Candidatos) {
        const auto chave = [agora](const TCertificado* c) {
            // Pairs compare validity first, true above false, then expiry: a valid certificate
            // ending sooner beats an expired one ending later.
            return std::pair(agora >= c->ValidoIni() && agora <= c->ValidoFim(), c->ValidoFim());
        };
        // Strictly greater, so on a tie the earlier candidate stays.
        if (!escolhido || chave(cert) > chave(escolhido))
            escolhido = cert;
    }
    return escolhido;
}

} // namespace

void ImprimeLista(QTextStream& Saida) {
    const std::unique_ptr<TCertificados> todos = Todos();
    const TCertificados& lista = *todos;
    Saida << "Tipo\tCPF/CNPJ\tTitular\tValido de\tValido ate\tSerial\n";
    for (int i = 0; i < lista.Count(); ++i) {
        const TCertificado& cert = *lista.Items(i);
        Saida << TextoTipo(cert.Tipo()) << '\t' << cert.CPFCNPJ() << '\t' << cert.Descricao() << '\t'
              << Data(cert.ValidoIni()) << '\t' << Data(cert.ValidoFim()) << '\t' << cert.Serial() << '\n';
    }
}

std::unique_ptr<TCertificado> EscolheCertificado(const QString& Chave) {
    const std::unique_ptr<TCertificados> todos = Todos();
    TCertificados& lista = *todos;
    if (TCertificado* porSerial = lista.Encontra(Chave.trimmed().toUpper()))
        return lista.Extrai(porSerial);
    const QString digitos = Digitos(Chave);
    std::vector<TCertificado*> doTitular;
    // With no digits in Chave, no holder search is run, so a key without digits cannot match by
    // holder.
    for (int i = 0; i < lista.Count() && !digitos.isEmpty(); ++i) {
        if (Digitos(lista.Items(i)->CPFCNPJ()) == digitos)
            doTitular.push_back(lista.Items(i));
    }
    if (doTitular.empty())
        throw EOrvErro(
            QStringLiteral("Nenhum certificado com chave privada para %1 (renovex-assina --lista).")
                .arg(Chave));
    // MaisRecente is never given an empty list here.
    return lista.Extrai(MaisRecente(doTitular));
}
