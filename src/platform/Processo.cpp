#include "platform/Processo.h"

#include "platform/LacoEventos.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace plataforma {

namespace {

// Time a program gets to end by itself after SIGTERM before it is killed.
constexpr std::chrono::seconds GracaAoEncerrar{2};
// Without a pidfd the end of the child is checked this often.
constexpr std::chrono::milliseconds IntervaloSemPidFd{20};

bool Branco(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

class AcoesDeArquivo {
public:
    AcoesDeArquivo() { ::posix_spawn_file_actions_init(&FAcoes); }
    ~AcoesDeArquivo() { ::posix_spawn_file_actions_destroy(&FAcoes); }
    AcoesDeArquivo(const AcoesDeArquivo&) = delete;
    AcoesDeArquivo& operator=(const AcoesDeArquivo&) = delete;
    posix_spawn_file_actions_t* Ptr() { return &FAcoes; }

private:
    posix_spawn_file_actions_t FAcoes;
};

class AtributosDeInicio {
public:
    AtributosDeInicio() { ::posix_spawnattr_init(&FAtributos); }
    ~AtributosDeInicio() { ::posix_spawnattr_destroy(&FAtributos); }
    AtributosDeInicio(const AtributosDeInicio&) = delete;
    AtributosDeInicio& operator=(const AtributosDeInicio&) = delete;
    posix_spawnattr_t* Ptr() { return &FAtributos; }

private:
    posix_spawnattr_t FAtributos;
};

// The argument vector of execve: the program first, then the arguments, then
// a null pointer. The texts live as long as the object.
class VetorDeArgumentos {
public:
    VetorDeArgumentos(const QString& programa, const QStringList& argumentos) {
        FTextos.reserve(argumentos.size() + 1);
        FTextos.push_back(QFile::encodeName(programa));
        for (const QString& argumento : argumentos)
            FTextos.push_back(argumento.toLocal8Bit());
        for (QByteArray& texto : FTextos)
            FPonteiros.push_back(texto.data());
        FPonteiros.push_back(nullptr);
    }
    const char* Programa() const { return FTextos.front().constData(); }
    char* const* Vetor() const { return FPonteiros.data(); }

private:
    std::vector<QByteArray> FTextos;
    std::vector<char*> FPonteiros;
};

} // namespace

QStringList DivideLinhaDeComando(const QString& linha) {
    QStringList argumentos;
    QString atual;
    bool emArgumento = false;
    bool entreAspas = false;
    qsizetype i = 0;
    const qsizetype n = linha.size();
    while (i < n) {
        const QChar c = linha.at(i);
        if (Branco(c) && !entreAspas) {
            if (emArgumento)
                argumentos.append(std::exchange(atual, QString()));
            emArgumento = false;
            ++i;
            continue;
        }
        emArgumento = true;
        if (c == QLatin1Char('\\')) {
            qsizetype fim = i;
            while (fim < n && linha.at(fim) == QLatin1Char('\\'))
                ++fim;
            const qsizetype barras = fim - i;
            if (fim < n && linha.at(fim) == QLatin1Char('"')) {
                atual.append(QString(barras / 2, QLatin1Char('\\')));
                if (barras % 2 == 1) {
                    atual.append(QLatin1Char('"'));
                    ++fim;
                }
            } else {
                atual.append(QString(barras, QLatin1Char('\\')));
            }
            i = fim;
            continue;
        }
        if (c == QLatin1Char('"')) {
            // A run of quotes counts on from the state it starts in: the
            // first opens or closes, every third one is a literal quote and
            // an even count inside a quoted part closes it.
            int aspas = entreAspas ? 2 : 1;
            ++i;
            while (i < n && linha.at(i) == QLatin1Char('"')) {
                if (++aspas == 3) {
                    atual.append(QLatin1Char('"'));
                    aspas = 0;
                }
                ++i;
            }
            entreAspas = aspas == 1;
            continue;
        }
        atual.append(c);
        ++i;
    }
    if (emArgumento)
        argumentos.append(atual);
    return argumentos;
}

QString NomeDoSinal(int Sinal) {
    const char* nome = ::sigabbrev_np(Sinal);
    return nome ? QStringLiteral("SIG") + QString::fromLatin1(nome) : QStringLiteral("sinal %1").arg(Sinal);
}

std::optional<Processo> Processo::Inicia(const QString& programa, const QStringList& argumentos) {
    AcoesDeArquivo acoes;
    // The new program inherits no descriptor of ours but the standard three.
    if (::posix_spawn_file_actions_addclosefrom_np(acoes.Ptr(), STDERR_FILENO + 1) != 0)
        return std::nullopt;
    AtributosDeInicio atributos;
    sigset_t nenhum;
    ::sigemptyset(&nenhum);
    ::posix_spawnattr_setsigmask(atributos.Ptr(), &nenhum);
    ::posix_spawnattr_setflags(atributos.Ptr(), POSIX_SPAWN_SETSIGMASK);

    const VetorDeArgumentos vetor(programa, argumentos);
    pid_t pid = 0;
    const int erro =
        ::posix_spawnp(&pid, vetor.Programa(), acoes.Ptr(), atributos.Ptr(), vetor.Vetor(), environ);
    if (erro != 0) {
        errno = erro;
        return std::nullopt;
    }
    // Called directly: this C library's pidfd header lacks C linkage for C++.
    return Processo(pid, Descritor(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0))));
}

Processo::Processo(int pid, Descritor pidfd) : FPid(pid), FPidFd(std::move(pidfd)) {}

Processo::Processo(Processo&& outro) noexcept
    : FPid(std::exchange(outro.FPid, -1)), FPidFd(std::move(outro.FPidFd)), FCodigo(outro.FCodigo),
      FSinal(outro.FSinal) {}

Processo::~Processo() {
    if (FPid <= 0 || Recolhe())
        return;
    // The program goes on running on its own; a thread collects its end so
    // that it does not stay behind as a zombie.
    std::thread([pid = FPid] {
        while (::waitpid(pid, nullptr, 0) == -1 && errno == EINTR) {
        }
    }).detach();
}

bool Processo::Recolhe() {
    if (FCodigo)
        return true;
    int estado = 0;
    pid_t resultado;
    do {
        resultado = ::waitpid(FPid, &estado, WNOHANG);
    } while (resultado == -1 && errno == EINTR);
    if (resultado == 0)
        return false;
    if (resultado == FPid) {
        FSinal = WIFSIGNALED(estado) ? WTERMSIG(estado) : 0;
        FCodigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + FSinal;
    } else {
        FCodigo = 255; // collected by someone else: the status is unknown
    }
    return true;
}

bool Processo::AguardaFim(std::optional<std::chrono::milliseconds> limite) {
    if (Recolhe())
        return true;
    LacoComPrazo espera(limite);
    const auto verifica = [&] {
        if (Recolhe())
            espera.Laco().quit();
    };
    // A pidfd becomes readable when the program ends: the loop sleeps until
    // then. Old kernels have none, and a short timer looks instead.
    std::optional<QSocketNotifier> aviso;
    QTimer verificacao;
    if (FPidFd) {
        aviso.emplace(FPidFd.Fd(), QSocketNotifier::Read);
        QObject::connect(&*aviso, &QSocketNotifier::activated, &espera.Laco(), verifica);
    } else {
        QObject::connect(&verificacao, &QTimer::timeout, &espera.Laco(), verifica);
        verificacao.start(IntervaloSemPidFd);
    }
    espera.Executa();
    return Recolhe();
}

void Processo::Encerra() {
    if (Recolhe())
        return;
    ::kill(FPid, SIGTERM);
    if (AguardaFim(GracaAoEncerrar))
        return;
    ::kill(FPid, SIGKILL);
    AguardaFim(std::nullopt);
}

} // namespace plataforma
