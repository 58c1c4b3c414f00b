#include "sistemas/DeltasPublicados.h"

#include "platform/ArquivoIni.h"
#include "platform/OrvExcecoes.h"
#include "sistemas/ResumoPacote.h"

#include <QRegularExpression>

namespace {

QString Chave(int Numero, const char* Campo) {
    return QStringLiteral("Delta%1%2").arg(Numero).arg(QLatin1String(Campo));
}

QString Exige(const plataforma::ArquivoIni& Ini, const QString& Sigla, const QString& Nome) {
    const std::optional<QString> valor = Ini.Valor(Sigla, Nome);
    if (!valor || valor->isEmpty()) {
        throw EFormatoInvalido(QStringLiteral("[%1] sem %2").arg(Sigla, Nome));
    }
    return *valor;
}

QString Resumo(const plataforma::ArquivoIni& Ini, const QString& Sigla, const QString& Nome) {
    const QString valor = Exige(Ini, Sigla, Nome);
    if (!FormaDeResumo(valor)) {
        throw EFormatoInvalido(QStringLiteral("[%1] %2 inválido: %3").arg(Sigla, Nome, valor));
    }
    return valor.toLower();
}

} // namespace

std::vector<DeltaPublicado> LeDeltasIni(const plataforma::ArquivoIni& Ini, const QString& Sigla) {
    std::vector<DeltaPublicado> deltas;
    for (int n = 1; Ini.Valor(Sigla, Chave(n, "")); ++n) {
        if (n > MaisDeltas) {
            throw EFormatoInvalido(QStringLiteral("[%1] com mais de %2 deltas").arg(Sigla).arg(MaisDeltas));
        }
        DeltaPublicado delta;
        delta.Arquivo = Exige(Ini, Sigla, Chave(n, ""));
        const QString tamanho = Exige(Ini, Sigla, Chave(n, "Tamanho"));
        bool ok = false;
        delta.Tamanho = tamanho.toLongLong(&ok, 10);
        if (!ok || delta.Tamanho <= 0) {
            throw EFormatoInvalido(
                QStringLiteral("[%1] %2 inválido: %3").arg(Sigla, Chave(n, "Tamanho"), tamanho));
        }
        delta.Sha256 = Resumo(Ini, Sigla, Chave(n, "Sha256"));
        delta.Base = Resumo(Ini, Sigla, Chave(n, "Base"));
        deltas.push_back(delta);
    }
    return deltas;
}

void GravaDeltasIni(plataforma::ArquivoIni& Ini, const QString& Sigla,
                    const std::vector<DeltaPublicado>& Deltas) {
    for (int n = 1; Ini.Valor(Sigla, Chave(n, "")); ++n) {
        for (const char* campo : {"", "Tamanho", "Sha256", "Base"}) {
            Ini.ApagaChave(Sigla, Chave(n, campo));
        }
    }
    int n = 0;
    for (const DeltaPublicado& delta : Deltas) {
        ++n;
        Ini.GravaTexto(Sigla, Chave(n, ""), delta.Arquivo);
        Ini.GravaTexto(Sigla, Chave(n, "Tamanho"), QString::number(delta.Tamanho));
        Ini.GravaTexto(Sigla, Chave(n, "Sha256"), delta.Sha256.toLower());
        Ini.GravaTexto(Sigla, Chave(n, "Base"), delta.Base.toLower());
    }
}

QString TextoDeltas(const std::vector<DeltaPublicado>& Deltas) {
    QStringList partes;
    for (const DeltaPublicado& delta : Deltas) {
        partes << QStringLiteral("%1:%2:%3")
                      .arg(delta.Base.toLower())
                      .arg(delta.Tamanho)
                      .arg(delta.Sha256.toLower());
    }
    return partes.join(QLatin1Char(' '));
}

std::optional<std::vector<DeltaPublicado>> LeTextoDeltas(const QString& Texto) {
    static const QRegularExpression forma(
        QStringLiteral("^([0-9a-f]{64}):([1-9][0-9]{0,17}):([0-9a-f]{64})$"));
    const QStringList partes = Texto.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (partes.size() > MaisDeltas) {
        return std::nullopt;
    }
    std::vector<DeltaPublicado> deltas;
    for (const QString& parte : partes) {
        const QRegularExpressionMatch campos = forma.match(parte);
        if (!campos.hasMatch()) {
            return std::nullopt;
        }
        deltas.push_back(
            {QString(), campos.captured(2).toLongLong(), campos.captured(3), campos.captured(1)});
    }
    return deltas;
}
