#include "platform/UsoDeArquivo.h"

#include "platform/Descritor.h"
#include "platform/ListagemPasta.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace plataforma {

namespace {

struct Identidade {
    dev_t dispositivo;
    ino_t inode;
    bool operator==(const Identidade&) const = default;
};

bool MesmoArquivo(const QByteArray& caminho, const Identidade& alvo) {
    struct stat info {};
    return ::stat(caminho.constData(), &info) == 0 && Identidade{info.st_dev, info.st_ino} == alvo;
}

// A lock of another open file: a record lock (fcntl) or a whole-file lock
// (flock). Both kinds are independent on Linux, so both are asked.
bool Travado(int fd) {
    struct flock trava {};
    trava.l_type = F_WRLCK;
    trava.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_GETLK, &trava) == 0 && trava.l_type != F_UNLCK)
        return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK;
    ::flock(fd, LOCK_UN);
    return false;
}

// One of the process's open descriptors is the file.
bool AbertoPor(const QByteArray& processo, const Identidade& alvo) {
    const QByteArray descritores = processo + "/fd";
    const ListagemPasta pasta(::opendir(descritores.constData()));
    if (!pasta)
        return false;
    while (const dirent* entrada = ::readdir(pasta.get())) {
        if (entrada->d_name[0] != '.' && MesmoArquivo(descritores + '/' + entrada->d_name, alvo))
            return true;
    }
    return false;
}

// One of the process's memory mappings comes from the file. A line of maps
// reads "start-end perms offset major:minor inode path".
bool MapeadoPor(const QByteArray& processo, const Identidade& alvo) {
    QFile mapas(QFile::decodeName(processo + "/maps"));
    if (!mapas.open(QIODevice::ReadOnly))
        return false;
    const QByteArray conteudo = mapas.readAll();
    for (const QByteArray& linha : conteudo.split('\n')) {
        const QList<QByteArray> campos = linha.simplified().split(' ');
        if (campos.size() < 5)
            continue;
        const QList<QByteArray> numeros = campos[3].split(':');
        bool okInode = false, okMaior = false, okMenor = false;
        const qulonglong inode = campos[4].toULongLong(&okInode);
        if (numeros.size() != 2 || !okInode || inode == 0)
            continue;
        const unsigned maior = numeros[0].toUInt(&okMaior, 16);
        const unsigned menor = numeros[1].toUInt(&okMenor, 16);
        if (okMaior && okMenor && Identidade{::makedev(maior, menor), static_cast<ino_t>(inode)} == alvo)
            return true;
    }
    return false;
}

// Looks through every process we may inspect, as fuser does: the program it
// runs, its open descriptors and its mappings.
bool UsadoPorOutroProcesso(const Identidade& alvo) {
    const QByteArray proprio = QByteArray::number(::getpid());
    const QStringList processos = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& nome : processos) {
        bool numero = false;
        nome.toUInt(&numero);
        const QByteArray pid = nome.toLatin1();
        if (!numero || pid == proprio)
            continue;
        const QByteArray processo = "/proc/" + pid;
        if (MesmoArquivo(processo + "/exe", alvo) || AbertoPor(processo, alvo) || MapeadoPor(processo, alvo))
            return true;
    }
    return false;
}

} // namespace

bool ArquivoOcupado(const QString& arquivo) {
    // Opening for writing also fails with ETXTBSY while the file is being run.
    const Descritor fd(::open(QFile::encodeName(arquivo).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.Fd(), &info) != 0)
        return true;
    return Travado(fd.Fd()) || UsadoPorOutroProcesso({info.st_dev, info.st_ino});
}

} // namespace plataforma
