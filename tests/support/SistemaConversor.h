#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace suporte {

// The conversion program of the tests (tests/conversor) in the folder of the
// built programs.
QString Conversor();

// A copy of the conversion program standing for one version of a system:
// started with "/ATAUTO=" it writes `revisao` and status 1 into its row of
// VERSOES after `espera` ms and ends with `saida` (a negative -N: killed by
// signal N as it starts, before it records its run). With `estraga` the
// conversion goes wrong halfway: the other systems' rows of VERSOES and the
// rows of ACESSOS are deleted.
QByteArray Programa(const QString& sigla, int revisao, int saida = 0, int espera = 0, bool estraga = false);

// Builds the package of `sigla` with renovex-pacote into `pasta` from the
// program `executavel`; `extras` are further options (--relatorios, --db...).
// Answers the package's path; a failure of renovex-pacote fails the test.
QString ConstroiPacote(const QString& sigla, const QString& executavel, const QString& pasta,
                       const QStringList& extras = {});

// The arguments of every run of the conversion program installed in `pasta`,
// one run a line, its arguments joined by a tab.
QStringList Execucoes(const QString& pasta);

} // namespace suporte
