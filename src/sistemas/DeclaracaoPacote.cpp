#include "sistemas/DeclaracaoPacote.h"

#include "platform/OrvExcecoes.h"
#include "sistemas/OrvTypes.h"
#include "sistemas/ResumoPacote.h"

#include <QDate>
#include <QTime>
#include <algorithm>

bool VersaoDeclarada(const QString& Versao) {
    return !Versao.isEmpty() && std::none_of(Versao.begin(), Versao.end(), [](QChar c) {
        return c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
               c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
               c == QChar::ParagraphSeparator;
    });
}

bool DataDeclarada(const QString& Data) {
    // Date and time apart: a local moment that a change of clock skips is
    // still a valid publication date. The text must be the one the layout
    // gives back, so that "2024-5-17" cannot stand for "2024-05-17".
    const QString dia = Data.left(10);
    const QString hora = Data.mid(11);
    const QDate data = QDate::fromString(dia, QStringLiteral("yyyy-MM-dd"));
    const QTime tempo = QTime::fromString(hora, QStringLiteral("HH:mm:ss"));
    return Data.size() == 19 && Data[10] == QLatin1Char(' ') && data.isValid() && tempo.isValid() &&
           data.toString(QStringLiteral("yyyy-MM-dd")) == dia &&
           tempo.toString(QStringLiteral("HH:mm:ss")) == hora;
}

QString ProblemaDeclaracao(const DeclaracaoPacote& Declaracao) {
    if (NumeroSistema(Declaracao.Sigla) < 0) {
        return QStringLiteral("Sigla desconhecida: \"%1\"").arg(Declaracao.Sigla);
    }
    if (!VersaoDeclarada(Declaracao.Versao)) {
        return QStringLiteral("Versao inválida: \"%1\"").arg(Declaracao.Versao);
    }
    if (!DataDeclarada(Declaracao.Data)) {
        return QStringLiteral("Data inválida (AAAA-MM-DD hh:mm:ss): \"%1\"").arg(Declaracao.Data);
    }
    if (Declaracao.Tamanho < 0) {
        return QStringLiteral("Tamanho inválido: %1").arg(Declaracao.Tamanho);
    }
    if (!FormaDeResumo(Declaracao.Sha256)) {
        return QStringLiteral("Sha256 inválido: \"%1\"").arg(Declaracao.Sha256);
    }
    if (!Declaracao.Sha256Executavel.isEmpty() && !FormaDeResumo(Declaracao.Sha256Executavel)) {
        return QStringLiteral("Sha256Executavel inválido: \"%1\"").arg(Declaracao.Sha256Executavel);
    }
    // Reports without the program's digest would be a version-1 text that
    // silently leaves them out.
    if (!Declaracao.Sha256Relatorios.isEmpty() &&
        (Declaracao.Sha256Executavel.isEmpty() || !FormaDeResumo(Declaracao.Sha256Relatorios))) {
        return QStringLiteral("Sha256Relatorios inválido: \"%1\"").arg(Declaracao.Sha256Relatorios);
    }
    return QString();
}

QByteArray TextoDeclaracao(const DeclaracaoPacote& Declaracao) {
    if (const QString problema = ProblemaDeclaracao(Declaracao); !problema.isEmpty()) {
        throw EFormatoInvalido(QStringLiteral("Declaração do pacote inválida: %1.").arg(problema));
    }
    const bool comDeltas = !Declaracao.Sha256Executavel.isEmpty();
    QString texto = QStringLiteral("renovex-declaracao-pacote %1\n"
                                   "Sigla=%2\n"
                                   "Versao=%3\n"
                                   "DB=%4\n"
                                   "Data=%5\n"
                                   "Tamanho=%6\n"
                                   "Sha256=%7\n")
                        .arg(comDeltas ? QStringLiteral("2") : QStringLiteral("1"), Declaracao.Sigla,
                             Declaracao.Versao, QString::number(Declaracao.DB), Declaracao.Data,
                             QString::number(Declaracao.Tamanho), Declaracao.Sha256.toLower());
    if (comDeltas) {
        texto += QStringLiteral("Sha256Executavel=%1\nSha256Relatorios=%2\n")
                     .arg(Declaracao.Sha256Executavel.toLower(), Declaracao.Sha256Relatorios.toLower());
    }
    return texto.toUtf8();
}
