#pragma once

#include "sistemas/DeltasPublicados.h"

#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <vector>

// The fifteen systems of the family, in the maker's order: the ordinal plus
// one is the number under which the company database stores a system.
enum class TOrvSistema : quint8 {
    KTR,
    BQ,
    DW,
    GX,
    HZ,
    JVM,
    NQT,
    PWRK,
    RY,
    TKLM,
    UVB,
    WDG,
    Zmtq,
    Yndora,
    LNC,
};

inline constexpr int QuantidadeSistemas = 15;

inline constexpr std::array<TOrvSistema, QuantidadeSistemas> TodosSistemas = {
    TOrvSistema::KTR, TOrvSistema::BQ,  TOrvSistema::DW,   TOrvSistema::GX,     TOrvSistema::HZ,
    TOrvSistema::JVM, TOrvSistema::NQT, TOrvSistema::PWRK, TOrvSistema::RY,     TOrvSistema::TKLM,
    TOrvSistema::UVB, TOrvSistema::WDG, TOrvSistema::Zmtq, TOrvSistema::Yndora, TOrvSistema::LNC,
};

inline constexpr std::array<QStringView, QuantidadeSistemas> SiglasSistema = {
    u"KTR", u"BQ",   u"DW",  u"GX",  u"HZ",   u"JVM",  u"NQT", u"PWRK",
    u"RY",  u"TKLM", u"UVB", u"WDG", u"Zmtq", u"Yndo", u"LNC",
};

inline constexpr std::array<QStringView, QuantidadeSistemas> DescricoesSistema = {
    u"Sistema KTR", u"Sistema BQ",  u"Sistema DW",           u"Sistema GX",           u"Sistema HZ",
    u"Sistema JVM", u"Sistema NQT", u"Sistema PWRK",         u"Sistema RY",           u"Sistema TKLM",
    u"Sistema UVB", u"Sistema WDG", u"Emissor Zmtq Orvanta", u"Sistema Yndo Orvanta", u"Sistema LNC",
};

inline constexpr std::array<QStringView, QuantidadeSistemas> NomesSistema = {
    u"KTR",   u"BQ", u"DW", u"GX",  u"HZ",      u"JVM",    u"NQT", u"PWRK",
    u"Tovra", u"",   u"",   u"WDG", u"OrvZmtq", u"Yndora", u"LNC",
};

constexpr int Ordinal(TOrvSistema S) {
    return static_cast<int>(S);
}
inline QString Sigla(TOrvSistema S) {
    return SiglasSistema[Ordinal(S)].toString();
}
inline QString Descricao(TOrvSistema S) {
    return DescricoesSistema[Ordinal(S)].toString();
}

// Name of the system's registry key below "Software\Orvanta\".
QString ChaveSistema(TOrvSistema S);
// File name of the system's executable.
QString ExecutavelSistema(TOrvSistema S);
// File name of the system's update package.
QString PacoteSistema(TOrvSistema S);
// Systems that the discovery never adds.
bool SistemaIgnorado(TOrvSistema S);
// The member with exactly this acronym; any other text gives Yndora.
TOrvSistema SistemaDaSigla(const QString& Sigla);
// The member's ordinal plus one, or -1 for a text that is no acronym.
int NumeroSistema(const QString& Sigla);

// One installed system, as the discovery finds it and the catalogue completes it.
struct TOrvAppReg {
    TOrvSistema Sistema = TOrvSistema::KTR;
    qint32 VersaoSite = 0;    // database revision the catalogue publishes
    qint32 VersaoDB = 0;      // database revision installed (VERSOES.VERSAO)
    qint32 VersaoDBAtual = 0; // reserved
    QString VersaoInstalada;  // VERSOES.SISVER
    QString VersaoDisponivel; // program version the catalogue publishes
    QString LocalInstalacao;  // registered folder, or the executable found
    QString URLArquivo;       // URLArquivoSistema(Sistema)
    double DataHora = 0;      // package date, days since 1899-12-30
    qint64 Tamanho = 0;       // package size in bytes
    QString Sha256;           // the package's digest as the catalogue publishes it (lower-case hex), or empty
    // Published with deltas: the digests of the new program and of the
    // reports archive (empty when none), and the deltas themselves.
    QString Sha256Executavel;
    QString Sha256Relatorios;
    std::vector<DeltaPublicado> Deltas;
    QString DataPublicacao; // the catalogue's "Data" as written: the date the maker signed
    QString Assinatura;     // the maker's signature of the package's statement (hex), or empty
};
