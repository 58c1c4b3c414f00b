/*
 * Exercises the rules that read the version catalogue and format its values. Raw bytes are decoded
 * into one line of text, cut into tags that each end at '>', and each tag's quoted attributes are
 * looked up by name. A Sistema tag copies its values into the records whose acronym it names, and
 * malformed values raise EOrvErro. Dates become day serials counted from 30 Dec 1899 and are shown
 * back as text. The remaining tests cover thousands grouping and the scaling of large byte totals
 * to fit a gauge's int range.
 */
#include "app/RegrasCatalogo.h"

#include "platform/OrvExcecoes.h"

#include <QDate>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Only Sistema is set on each record, so any field a tag changes stands out against the zero or
// empty defaults.
std::vector<std::unique_ptr<TOrvAppReg>> Lista(std::initializer_list<TOrvSistema> Sistemas) {
    std::vector<std::unique_ptr<TOrvAppReg>> lista;
    for (const TOrvSistema sistema : Sistemas) {
        lista.push_back(std::make_unique<TOrvAppReg>());
        lista.back()->Sistema = sistema;
    }
    return lista;
}

// Texto is taken by value because ProximaTag consumes it. Whatever follows the last '>' is
// dropped.
QStringList Tags(QString Texto) {
    QStringList tags;
    QString tag;
    while (ProximaTag(Texto, tag)) {
        tags << tag;
    }
    return tags;
}

// Whole days from 30 Dec 1899, the base of DataHora; for example, Dia(1899, 12, 31) is 1. The time
// of day is added as a fraction.
double Dia(int Ano, int Mes, int DiaMes) {
    return static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(Ano, Mes, DiaMes)));
}

// Sixty-four lowercase hex digits, the length of a SHA-256 digest written in hex.
const QString Digesto = QString(64, QLatin1Char('a'));

} // namespace

// Each call moves everything up to and including the first '>' from texto into tag. With no '>'
// left, the call returns false and leaves both untouched, so tag keeps its previous value.
TEST(ProximaTag, TakesEverythingUpToTheFirstClosingBracket) {
    QString texto = QStringLiteral("<a x=\"1\">texto<b>resto");
    QString tag;
    ASSERT_TRUE(ProximaTag(texto, tag));
    EXPECT_EQ(tag, QStringLiteral("<a x=\"1\">"));
    ASSERT_TRUE(ProximaTag(texto, tag));
    EXPECT_EQ(tag, QStringLiteral("texto<b>"));
    EXPECT_FALSE(ProximaTag(texto, tag));
    EXPECT_EQ(texto, QStringLiteral("resto")); // text after the last ">" is left alone
    EXPECT_EQ(tag, QStringLiteral("texto<b>"));
    EXPECT_EQ(Tags(QString()), QStringList());
}

// A catalogue broken over lines, even inside a tag, reads as the same text on one line.
TEST(TextoCatalogo, LineBreaksCarryNoMeaning) {
    const QByteArray umaLinha = R"(<Sistema Sigla="KTR" DB="5" Versao="1.0"><x>)";
    // Breaks are removed, not turned into spaces: "Sig\r\nla" becomes "Sigla". The space after
    // "\n" before Versao then matches the space in the one-line text.
    const QByteArray quebrado = "<Sistema Sig\r\nla=\"KTR\" DB=\"5\"\n Versao=\"1.0\">\r\n<x>\r\n";
    EXPECT_EQ(TextoCatalogo(quebrado), TextoCatalogo(umaLinha));
    EXPECT_EQ(Tags(TextoCatalogo(quebrado)).size(), 2);
}

TEST(TextoCatalogo, Utf8WhenValidElseWindows1252) {
    EXPECT_EQ(TextoCatalogo("Vers\xc3\xa3o \xe2\x82\xac"), QStringLiteral("Versão €"));
    // These bytes are not valid UTF-8, so each byte is read as one Windows-1252 character and
    // gives the same text as the valid UTF-8 above.
    EXPECT_EQ(TextoCatalogo("Vers\xe3o \x80"), QStringLiteral("Versão €"));
}

// The lookup finds the first occurrence of the name, case-sensitive, and returns the text between
// the next two quotes. In Versao="DB 9" DB="5", "DB" is first found inside "DB 9". The next quote
// closes that value, and the text up to the following quote is " DB=". Spaces around '=' do no
// harm, an unquoted value gives empty, and an unclosed quote runs to the end of the tag.
TEST(ValorAtributo, FirstOccurrenceThenTheNextQuotedText) {
    const struct {
        const char* nome;
        QString tag;
        QString valor;
    } casos[] = {
        {"Versao", QStringLiteral(R"(<Sistema Sigla="KTR" Versao="1.2.3">)"), QStringLiteral("1.2.3")},
        {"Versao", QStringLiteral(R"(<Sistema Sigla="KTR">)"), QString()},
        // The name is found anywhere, also inside another value.
        // ...the quote that follows may then close that other value.
        {"DB", QStringLiteral(R"(<Sistema Sigla="KTR" Versao="DB 9" DB="5">)"), QStringLiteral(" DB=")},
        {"DB", QStringLiteral(R"(<Sistema Sigla="KTR" Versao="1 DB" DB="5">)"), QStringLiteral(" DB=")},
        {"Data", QStringLiteral(R"(<Sistema Data = "2024-05-17 10:30:05">)"),
         QStringLiteral("2024-05-17 10:30:05")},
        // No closing quote: up to the end of the tag.
        {"Tamanho", QStringLiteral(R"(<Sistema Tamanho="12>)"), QStringLiteral("12>")},
        {"Tamanho", QStringLiteral(R"(<Sistema Tamanho=12>)"), QString()},
        {"Sigla", QStringLiteral(R"(<Sistema sigla="KTR">)"), QString()}, // case counts
        {"Sigla", QStringLiteral(R"(<Sistema Sigla="">)"), QString()},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(ValorAtributo(QString::fromLatin1(caso.nome), caso.tag), caso.valor)
            << caso.tag.toStdString();
    }
}

// Only the KTR record changes. DB goes to VersaoSite, Data to DataHora and Tamanho to a 64-bit
// size, while BQ keeps its defaults.
TEST(AplicaTag, CopiesTheValuesIntoTheRecordsOfTheAcronym) {
    auto lista = Lista({TOrvSistema::KTR, TOrvSistema::BQ});
    AplicaTag(
        QStringLiteral(R"(<Sistema Sigla="KTR" DB="57" Data="2024-05-17 10:30:05" Tamanho="5000000000" )"
                       R"(Versao="1.2.3.4" Sha256=")") +
            Digesto.toUpper() + QStringLiteral("\" Assinatura=\"") + QString(128, QLatin1Char('a')) +
            QStringLiteral("\">"),
        lista);
    const TOrvAppReg& ktr = *lista[0];
    EXPECT_EQ(ktr.VersaoDisponivel, QStringLiteral("1.2.3.4"));
    EXPECT_EQ(ktr.VersaoSite, 57);
    // 10:30:05 is 37805 seconds, so the time adds 37805 / 86400, about 0.4376 of a day.
    EXPECT_DOUBLE_EQ(ktr.DataHora, Dia(2024, 5, 17) + (10 * 3600 + 30 * 60 + 5) / 86400.0);
    EXPECT_EQ(ktr.Tamanho, 5000000000LL); // a package over 4 GiB
    // The digest was written in upper case but is stored in lower case.
    EXPECT_EQ(ktr.Sha256, Digesto);
    // As written: they are what the maker signed.
    EXPECT_EQ(ktr.DataPublicacao, QStringLiteral("2024-05-17 10:30:05"));
    EXPECT_EQ(ktr.Assinatura, QString(128, QLatin1Char('a')));
    const TOrvAppReg& bq = *lista[1];
    EXPECT_EQ(bq.VersaoSite, 0);
    EXPECT_EQ(bq.Tamanho, 0);
    EXPECT_EQ(bq.DataHora, 0);
    EXPECT_EQ(bq.VersaoDisponivel, QString());
}

// The deltas come after every attribute the wizard read before; anything
// malformed there means no delta (the full package), never a failed run.
TEST(AplicaTag, DeltasAreReadWhenWellFormedAndIgnoredOtherwise) {
    const QString base(64, QLatin1Char('b'));
    const QString delta(64, QLatin1Char('d'));
    const QString inicio =
        QStringLiteral(R"(<Sistema Sigla="KTR" DB="57" Data="2024-05-17 10:30:05" Tamanho="9" )"
                       R"(Versao="1.2.3.4" Sha256=")") +
        Digesto + QStringLiteral("\" ");
    // A delta is written as base digest, size and delta digest, joined by colons, and two of them
    // are separated by a space.
    const QString certo = QStringLiteral("%1:639:%2").arg(base, delta);
    const struct {
        const char* caso;
        QString atributos;
        bool lidos; // the program's digest and the two deltas
    } casos[] = {
        {"well formed",
         QStringLiteral(R"(Sha256Executavel="%1" Sha256Relatorios="" Deltas="%2 %2")").arg(Digesto, certo),
         true},

        {"program digest short", QStringLiteral(R"(Sha256Executavel="abc" Deltas="%1")").arg(certo), false},
        {"size not a number",
         QStringLiteral(R"(Sha256Executavel="%1" Deltas="%2:x:%3")").arg(Digesto, base, delta), false},
        {"size zero", QStringLiteral(R"(Sha256Executavel="%1" Deltas="%2:0:%3")").arg(Digesto, base, delta),
         false},
        {"upper-case digest",
         QStringLiteral(R"(Sha256Executavel="%1" Deltas="%2")").arg(Digesto, certo.toUpper()), false},
        {"a field too many", QStringLiteral(R"(Sha256Executavel="%1" Deltas="%2:1")").arg(Digesto, certo),
         false},
        {"more deltas than any release keeps",
         QStringLiteral(R"(Sha256Executavel="%1" Deltas="%2")")
             .arg(Digesto, QStringList(65, certo).join(' ')),
         false},
    };
    for (const auto& c : casos) {
        auto lista = Lista({TOrvSistema::KTR});
        AplicaTag(inicio + c.atributos + QLatin1Char('>'), lista);
        const TOrvAppReg& ktr = *lista[0];
        // Sha256 comes before the deltas and survives every bad delta case.
        EXPECT_EQ(ktr.Sha256, Digesto) << c.caso;
        // A single bad delta drops all of them together with the program's digest, in every case;
        // two are read when all are good.
        EXPECT_EQ(ktr.Deltas.size(), c.lidos ? 2u : 0u) << c.caso;
        EXPECT_EQ(ktr.Sha256Executavel, c.lidos ? Digesto : QString()) << c.caso;
        if (c.lidos) {
            // The stored record holds an empty first field, the size 639, then the delta digest
            // and the base digest, the reverse of the written order.
            EXPECT_EQ(ktr.Deltas[0], (DeltaPublicado{QString(), 639, delta, base}));
        }
    }
    // Every delta left out (the server had none of their files): the
    // program's digest still stands for the signed statement.
    auto lista = Lista({TOrvSistema::KTR});
    // An empty Deltas value is not malformed, so the program's digest is still read.
    AplicaTag(inicio + QStringLiteral(R"(Sha256Executavel="%1" Sha256Relatorios="" Deltas="">)").arg(Digesto),
              lista);
    EXPECT_EQ(lista[0]->Sha256Executavel, Digesto);
    EXPECT_TRUE(lista[0]->Deltas.empty());
}

// No tag here changes anything. The element is not Sistema, the acronym differs in case, or the
// system is not listed; a system that is not listed is never parsed, so its invalid numbers raise
// nothing.
TEST(AplicaTag, TagsThatDescribeNoListedSystemChangeNothing) {
    for (const QString& tag : {
             QStringLiteral(
                 R"(<Versao Sigla="KTR" DB="57" Data="2024-05-17 10:30:05" Tamanho="1">)"), // no "Sistema"
             QStringLiteral(R"(<Sistema Sigla="ktr" DB="57" Data="2024-05-17 10:30:05" Tamanho="1">)"),
             QStringLiteral(
                 R"(<Sistema Sigla="GX" DB="x" Data="x" Tamanho="x">)"), // not listed: not examined
         }) {
        auto lista = Lista({TOrvSistema::KTR});
        EXPECT_NO_THROW(AplicaTag(tag, lista)) << tag.toStdString();
        EXPECT_EQ(lista[0]->VersaoSite, 0) << tag.toStdString();
        EXPECT_EQ(lista[0]->Tamanho, 0) << tag.toStdString();
    }
}

// Each tag replaces every field, so a missing Sha256 clears the earlier one. Midnight adds no
// fraction to the day.
TEST(AplicaTag, TheLaterTagWins) {
    auto lista = Lista({TOrvSistema::KTR});
    AplicaTag(
        QStringLiteral(R"(<Sistema Sigla="KTR" DB="1" Data="2024-01-01 00:00:00" Tamanho="10" Sha256=")") +
            Digesto + QStringLiteral("\">"),
        lista);
    AplicaTag(QStringLiteral(R"(<Sistema Sigla="KTR" DB="2" Data="2024-01-02 00:00:00" Tamanho="20">)"),
              lista);
    EXPECT_EQ(lista[0]->VersaoSite, 2);
    EXPECT_EQ(lista[0]->Tamanho, 20);
    EXPECT_DOUBLE_EQ(lista[0]->DataHora, Dia(2024, 1, 2));
    EXPECT_EQ(lista[0]->Sha256, QString()); // a tag without a digest publishes none
}

// Bad numbers fail with a message that names the value; nothing crashes.
TEST(AplicaTag, MalformedValuesRaiseWithTheReason) {
    // Each message must quote the offending value. A missing DB is reported as DB="", a number
    // beyond int fails, and neither a comma decimal nor a leading space is accepted.
    const struct {
        QString atributos;
        const char* mensagem;
    } casos[] = {
        {QStringLiteral(R"(DB="x" Data="2024-05-17 10:30:05" Tamanho="1")"), "DB=\"x\" do sistema KTR"},
        {QStringLiteral(R"(Data="2024-05-17 10:30:05" Tamanho="1")"), "DB=\"\" do sistema KTR"},
        {QStringLiteral(R"(DB="99999999999" Data="2024-05-17 10:30:05" Tamanho="1")"), "DB=\"99999999999\""},
        {QStringLiteral(R"(DB="1" Data="2024-05-17 10:30:05" Tamanho="1,5")"), "Tamanho=\"1,5\""},
        {QStringLiteral(R"(DB="1" Data="2024-05-17 10:30:05" Tamanho=" 1")"), "Tamanho=\" 1\""},
        {QStringLiteral(R"(DB="1" Data="2024-05-17" Tamanho="1")"), "data \"2024-05-17\""},
        {QStringLiteral(R"(DB="1" Data="2024-05-17 10:3x:05" Tamanho="1")"), "data \"2024-05-17 10:3x:05\""},
        {QStringLiteral(R"(DB="1" Data="2024-05-17 10:30:05" Tamanho="1" Sha256="abc")"), "Sha256=\"abc\""},
    };
    for (const auto& caso : casos) {
        auto lista = Lista({TOrvSistema::KTR});
        try {
            AplicaTag(QStringLiteral("<Sistema Sigla=\"KTR\" ") + caso.atributos + QLatin1Char('>'), lista);
            // Reached only when AplicaTag returns without throwing.
            ADD_FAILURE() << "no error for " << caso.atributos.toStdString();
        } catch (const EOrvErro& erro) {
            EXPECT_TRUE(erro.Mensagem().startsWith(QStringLiteral("Catálogo de versões inválido: ")))
                << erro.Mensagem().toStdString();
            EXPECT_TRUE(erro.Mensagem().contains(QString::fromUtf8(caso.mensagem)))
                << erro.Mensagem().toStdString();
        }
    }
}

// Digits are read by position, so any separator character works and trailing text is ignored.
// Well-formed numbers that make no real date or time, such as 29 Feb 2023, month 13, hour 24 or
// year 0, give 0. Text that is too short or has a non-digit in a numeric position throws.
TEST(DataCatalogo, PositionsNotSeparators) {
    // 23:59:58 is 86398 seconds into the day.
    const double esperado = Dia(2024, 2, 29) + (23 * 3600 + 59 * 60 + 58) / 86400.0;
    EXPECT_DOUBLE_EQ(DataCatalogo(QStringLiteral("2024-02-29 23:59:58")), esperado);
    EXPECT_DOUBLE_EQ(DataCatalogo(QStringLiteral("2024/02/29T23.59.58")), esperado);
    EXPECT_DOUBLE_EQ(DataCatalogo(QStringLiteral("2024-02-29 23:59:58 e mais")), esperado);
    // Valid numbers that make no date or no time give 0.
    for (const char* texto :
         {"2023-02-29 10:00:00", "2024-13-01 10:00:00", "2024-00-10 10:00:00", "2024-01-01 24:00:00",
          "2024-01-01 10:60:00", "2024-01-01 10:00:60", "0000-01-01 10:00:00", "-001-01-01 10:00:00"}) {
        EXPECT_EQ(DataCatalogo(QString::fromLatin1(texto)), 0) << texto;
    }
    for (const char* texto : {"", "2024-01-01 10:00:0", "20x4-01-01 10:00:00", "2024-01-01 1 :00:00"}) {
        EXPECT_THROW(DataCatalogo(QString::fromLatin1(texto)), EOrvErro) << texto;
    }
}

// The format is dd/MM/yy HH:mm. Seconds are dropped, not rounded, so 10:30:59 shows 10:30, and
// serial 0 is 30 Dec 1899, shown with the year 99.
TEST(TextoDataHora, DayMonthYearHourMinute) {
    EXPECT_EQ(TextoDataHora(0), QStringLiteral("30/12/99 00:00"));
    EXPECT_EQ(TextoDataHora(DataCatalogo(QStringLiteral("2024-05-17 10:30:59"))),
              QStringLiteral("17/05/24 10:30"));
    EXPECT_EQ(TextoDataHora(DataCatalogo(QStringLiteral("2001-01-02 23:59:59"))),
              QStringLiteral("02/01/01 23:59"));
}

TEST(FormataMilhar, PointBeforeEveryThirdDigitFromTheRight) {
    // The minus sign does not count as a digit: "-100" stays as it is, while "-1000" becomes
    // "-1.000".
    const std::pair<const char*, const char*> casos[] = {
        {"0", "0"},
        {"999", "999"},
        {"1000", "1.000"},
        {"123456", "123.456"},
        {"1234567", "1.234.567"},
        {"5000000000", "5.000.000.000"},
        {"-1000", "-1.000"},
        {"-100", "-100"},
    };
    for (const auto& [digitos, texto] : casos) {
        EXPECT_EQ(FormataMilhar(QString::fromLatin1(digitos)), QString::fromLatin1(texto)) << digitos;
    }
}

// The gauge's int range: totals beyond it are shown in coarser steps, and the
// scaled end always fits.
TEST(PassoGauge, TotalsBeyondTheGaugeRange) {
    constexpr qint64 maior = std::numeric_limits<int>::max();
    // Totals up to INT_MAX must keep a step of 1. Above it, the step must bring total / step
    // within INT_MAX; 5000000000 needs at least 3, since 5000000000 / 2 = 2500000000 still exceeds
    // 2147483647. A total of 0 still gets a step of at least 1, so the division below is by a
    // nonzero step.
    for (const qint64 total : {0LL, 6000LL, maior, maior + 1, 5000000000LL, 15LL * 4096 * 1024 * 1024}) {
        const qint64 passo = PassoGauge(total);
        EXPECT_GE(passo, 1) << total;
        EXPECT_LE(total / passo, maior) << total;
        if (total <= maior) {
            EXPECT_EQ(passo, 1) << total;
        }
    }
}
