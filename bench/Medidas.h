#pragma once

// What every benchmark measures with: wall time, the calling thread's CPU
// time, the median of the rounds, and settings that leave the user's alone.
#include "util/OrvRegistry.h"

#include <QFile>
#include <QString>
#include <algorithm>
#include <chrono>
#include <sys/resource.h>
#include <vector>

namespace medidas {

using Relogio = std::chrono::steady_clock;

inline double Segundos(Relogio::duration d) {
    return std::chrono::duration<double>(d).count();
}

// CPU time (user + system) so far of RUSAGE_THREAD, RUSAGE_SELF or
// RUSAGE_CHILDREN (the children waited for).
inline double CpuDe(int Quem) {
    rusage uso{};
    getrusage(Quem, &uso);
    const auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return s(uso.ru_utime) + s(uso.ru_stime);
}

// CPU time of the calling thread so far.
inline double CpuDaLinha() {
    return CpuDe(RUSAGE_THREAD);
}

// One timed run: its wall time and the interface thread's CPU time in it.
struct Medida {
    double segundos;
    double cpuInterface;
};

inline double Mediana(std::vector<double> valores) {
    std::sort(valores.begin(), valores.end());
    return valores[valores.size() / 2];
}

// Settings of its own, so the run leaves the user's alone: the proxy offer
// already made and no proxy, as for curl --noproxy.
inline void ConfiguraSemProxy(const QString& pasta) {
    qputenv("ORVANTA_REGISTRY_DIR", QFile::encodeName(pasta));
    qputenv("no_proxy", "127.0.0.1");
    TOrvRegistry registro;
    registro.OpenKey(QStringLiteral("Software\\Orvanta\\Proxy"), true);
    registro.WriteBool(QStringLiteral("Verificado"), true);
    registro.WriteBool(QStringLiteral("Habilitado"), false);
}

// The wizard's settings for a run against a local site: its address and key
// and the company database, beside the settings above.
inline void ConfiguraAssistente(const QString& Servidor, const QByteArray& Chave, const QString& Conexao) {
    ConfiguraSemProxy(qEnvironmentVariable("ORVANTA_REGISTRY_DIR"));
    TOrvRegistry renovex;
    renovex.OpenKey(QStringLiteral("Software\\Orvanta\\Renovex"), true);
    renovex.WriteString(QStringLiteral("Servidor"), Servidor);
    renovex.WriteString(QStringLiteral("ChaveAcesso"), QString::fromLatin1(Chave));
    renovex.WriteString(QStringLiteral("BD"), Conexao);
}

} // namespace medidas
