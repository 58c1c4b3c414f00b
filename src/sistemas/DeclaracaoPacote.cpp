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
    return QString();
}

QByteArray TextoDeclaracao(const DeclaracaoPacote& Declaracao) {
    if (const QString problema = ProblemaDeclaracao(Declaracao); !problema.isEmpty()) {
        throw EFormatoInvalido(QStringLiteral("Declaração do pacote inválida: %1.").arg(problema));
    }
    return QStringLiteral("renovex-declaracao-pacote 1\n"
                          "Sigla=%1\n"
                          "Versao=%2\n"
                          "DB=%3\n"
                          "Data=%4\n"
                          "Tamanho=%5\n"
                          "Sha256=%6\n")
        .arg(Declaracao.Sigla, Declaracao.Versao, QString::number(Declaracao.DB), Declaracao.Data,
             QString::number(Declaracao.Tamanho), Declaracao.Sha256.toLower())
        .toUtf8();
}
