/*
 * Derives a system's registry key, executable and package file names from its acronym, and maps
 * acronym text back to a member or its stored number through one exact, case-sensitive lookup in
 * SiglasSistema.
 */
#include "sistemas/OrvTypes.h"

#include <algorithm>

QString ChaveSistema(TOrvSistema S) {
    // The emitter's key carries the maker's prefix in front of its acronym.
    return S == TOrvSistema::Zmtq ? QStringLiteral("Orv") + Sigla(S) : Sigla(S);
}

// For example KTR gives KTR.EXE, and Zmtq, through its prefixed key, gives OrvZmtq.EXE.
QString ExecutavelSistema(TOrvSistema S) {
    return ChaveSistema(S) + QStringLiteral(".EXE");
}

QString PacoteSistema(TOrvSistema S) {
    return S == TOrvSistema::Zmtq ? QStringLiteral("ORVZMTQ.EXE")
                                  : QStringLiteral("AT-") + Sigla(S) + QStringLiteral(".EXE");
}

bool SistemaIgnorado(TOrvSistema S) {
    switch (S) {
    case TOrvSistema::PWRK:
    case TOrvSistema::RY:
    case TOrvSistema::UVB:
    case TOrvSistema::Zmtq:
    case TOrvSistema::Yndora:
        return true;
    default:
        return false;
    }
}

namespace {

int OrdinalDaSigla(const QString& Sigla) {
    const auto it = std::find(SiglasSistema.begin(), SiglasSistema.end(), QStringView(Sigla));
    return it == SiglasSistema.end() ? -1 : static_cast<int>(it - SiglasSistema.begin());
}

} // namespace

TOrvSistema SistemaDaSigla(const QString& Sigla) {
    const int ordinal = OrdinalDaSigla(Sigla);
    return ordinal < 0 ? TOrvSistema::Yndora : TodosSistemas[ordinal];
}

int NumeroSistema(const QString& Sigla) {
    const int ordinal = OrdinalDaSigla(Sigla);
    return ordinal < 0 ? -1 : ordinal + 1;
}
