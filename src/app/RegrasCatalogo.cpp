#include "app/RegrasCatalogo.h"

#include "platform/ArquivoIni.h"
#include "platform/OrvExcecoes.h"
#include "sistemas/ResumoPacote.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <cmath>
#include <limits>

namespace {

// A decimal integer as the catalogue writes it: an optional sign and digits,
// nothing else, within the range of T.
template <class T> bool LeInteiro(const QString& Texto, T& Valor) {
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(Texto).hasMatch()) {
        return false;
    }
    bool ok = false;
    const qlonglong lido = Texto.toLongLong(&ok, 10);
    if (!ok || lido < std::numeric_limits<T>::min() || lido > std::numeric_limits<T>::max()) {
        return false;
    }
    Valor = static_cast<T>(lido);
    return true;
}

[[noreturn]] void ValorInvalido(const QString& Sigla, const QString& Nome, const QString& Valor,
                                const QString& Esperado) {
    throw EOrvErro(QStringLiteral("Catálogo de versões inválido: %1=\"%2\" do sistema %3 não é %4.")
                       .arg(Nome, Valor, Sigla, Esperado));
}

template <class T> T InteiroDoTag(const QString& Sigla, const QString& Nome, const QString& Tag) {
    const QString valor = ValorAtributo(Nome, Tag);
    T numero = 0;
    if (!LeInteiro(valor, numero)) {
        ValorInvalido(Sigla, Nome, valor, QStringLiteral("um número inteiro"));
    }
    return numero;
}

// Absent gives no digest; present it must be one, kept in lower case.
QString DigestoDoTag(const QString& Sigla, const QString& Tag) {
    const QString valor = ValorAtributo(QStringLiteral("Sha256"), Tag);
    if (!Tag.contains(QStringLiteral("Sha256"))) {
        return QString();
    }
    if (!FormaDeResumo(valor)) {
        ValorInvalido(Sigla, QStringLiteral("Sha256"), valor, QStringLiteral("um resumo SHA-256"));
    }
    return valor.toLower();
}

// What a package published with deltas adds to its tag. Anything malformed
// there only means no delta: the full package is fetched as before.
void LeDeltasDoTag(const QString& Tag, TOrvAppReg& Registro) {
    Registro.Sha256Executavel.clear();
    Registro.Sha256Relatorios.clear();
    Registro.Deltas.clear();
    const QString executavel = ValorAtributo(QStringLiteral("Sha256Executavel"), Tag);
    const QString relatorios = ValorAtributo(QStringLiteral("Sha256Relatorios"), Tag);
    const std::optional<std::vector<DeltaPublicado>> deltas =
        LeTextoDeltas(ValorAtributo(QStringLiteral("Deltas"), Tag));
    if (!FormaDeResumo(executavel) || (!relatorios.isEmpty() && !FormaDeResumo(relatorios)) || !deltas) {
        return;
    }
    Registro.Sha256Executavel = executavel.toLower();
    Registro.Sha256Relatorios = relatorios.toLower();
    Registro.Deltas = *deltas;
}

} // namespace

QString TextoCatalogo(const QByteArray& Bytes) {
    QString texto = plataforma::DecodificaUtf8OuWindows1252(Bytes);
    texto.remove(QLatin1Char('\r'));
    texto.remove(QLatin1Char('\n'));
    return texto;
}

bool ProximaTag(QString& Texto, QString& Tag) {
    const qsizetype fim = Texto.indexOf(QLatin1Char('>'));
    if (fim < 0) {
        return false;
    }
    Tag = Texto.left(fim + 1);
    Texto.remove(0, fim + 1);
    return true;
}

QString ValorAtributo(const QString& Nome, const QString& Tag) {
    const qsizetype nome = Tag.indexOf(Nome);
    if (nome < 0) {
        return QString();
    }
    const qsizetype abre = Tag.indexOf(QLatin1Char('"'), nome + Nome.size());
    if (abre < 0) {
        return QString();
    }
    const qsizetype fecha = Tag.indexOf(QLatin1Char('"'), abre + 1);
    return Tag.mid(abre + 1, fecha < 0 ? -1 : fecha - abre - 1);
}

void AplicaTag(const QString& Tag, std::vector<std::unique_ptr<TOrvAppReg>>& Lista) {
    if (!Tag.contains(QStringLiteral("Sistema"))) {
        return;
    }
    const QString sigla = ValorAtributo(QStringLiteral("Sigla"), Tag);
    for (const auto& registro : Lista) {
        if (Sigla(registro->Sistema) != sigla) {
            continue;
        }
        registro->VersaoDisponivel = ValorAtributo(QStringLiteral("Versao"), Tag);
        registro->VersaoSite = InteiroDoTag<qint32>(sigla, QStringLiteral("DB"), Tag);
        registro->DataPublicacao = ValorAtributo(QStringLiteral("Data"), Tag);
        registro->DataHora = DataCatalogo(registro->DataPublicacao);
        registro->Tamanho = InteiroDoTag<qint64>(sigla, QStringLiteral("Tamanho"), Tag);
        registro->Sha256 = DigestoDoTag(sigla, Tag);
        LeDeltasDoTag(Tag, *registro);
        // Whatever it holds: only a key pinned on the machine gives it a
        // meaning, and a bad one then refuses this system alone.
        registro->Assinatura = ValorAtributo(QStringLiteral("Assinatura"), Tag);
    }
}

double DataCatalogo(const QString& Texto) {
    const auto foraDoFormato = [&] {
        return EOrvErro(
            QStringLiteral("Catálogo de versões inválido: data \"%1\" fora do formato AAAA-MM-DD hh:mm:ss.")
                .arg(Texto));
    };
    if (Texto.size() < 19) {
        throw foraDoFormato();
    }
    const auto parte = [&](qsizetype Inicio, qsizetype Tamanho) {
        int numero = 0;
        if (!LeInteiro(Texto.mid(Inicio, Tamanho), numero)) {
            throw foraDoFormato();
        }
        return numero;
    };
    const int ano = parte(0, 4);
    const int mes = parte(5, 2);
    const int dia = parte(8, 2);
    // Years 1 to 9999 only, as the date-time values count them ("-001" reads
    // as a number, but names no such year).
    const QDate data = ano >= 1 ? QDate(ano, mes, dia) : QDate();
    const int hora = parte(11, 2);
    const int minuto = parte(14, 2);
    const int segundo = parte(17, 2);
    if (!data.isValid() || !QTime::isValid(hora, minuto, segundo, 0)) {
        return 0;
    }
    // Counted directly, not through a moment of local time: the catalogue's
    // date is the same on every workstation, whatever its time zone.
    return static_cast<double>(QDate(1899, 12, 30).daysTo(data)) +
           static_cast<double>(QTime(hora, minuto, segundo).msecsSinceStartOfDay()) / (24.0 * 3600 * 1000);
}

QString TextoDataHora(double DataHora) {
    const double dias = std::floor(DataHora);
    // Seconds are cut, not rounded: 10:30:59 shows as 10:30.
    const auto minutos = static_cast<int>(std::llround((DataHora - dias) * 86400000.0) / 60000) % (24 * 60);
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(dias)).toString(QStringLiteral("dd/MM/yy ")) +
           QTime(minutos / 60, minutos % 60).toString(QStringLiteral("HH:mm"));
}

QString FormataMilhar(const QString& Digitos) {
    QString texto = Digitos;
    const qsizetype primeiro = texto.startsWith(QLatin1Char('-')) ? 1 : 0; // a sign is no digit
    for (qsizetype i = texto.size() - 3; i > primeiro; i -= 3) {
        texto.insert(i, QLatin1Char('.'));
    }
    return texto;
}

qint64 PassoGauge(qint64 Total) {
    constexpr qint64 maior = std::numeric_limits<int>::max();
    return Total <= maior ? 1 : Total / maior + 1;
}
