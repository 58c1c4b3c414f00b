#pragma once

#include <QString>

namespace plataforma {

// Puts a new program in place of an installed one as one step, and can put
// the previous one back. The new content is written beside the installed
// file under a hidden temporary name (".NAME.novo.PID"), flushed, given the
// installed file's mode (never its setuid or setgid bits) and owner (for a
// new installation: 0755 less the umask), and only then renamed over it; the
// previous file is kept under a hidden name beside it (".NAME.anterior", a
// second link, no copy) until the replacement is kept or undone. A full disk,
// a file-size limit or any other failure leaves the installed file whole, and
// so does a kill at any moment: the hidden names a killed run leaves are
// removed when the same program is next replaced.
class SubstituicaoArquivo {
public:
    // Raises EInOutError with the system's reason; Destino is then as it was.
    // An installed program that is a symbolic link is refused, naming it,
    // before anything is written.
    static SubstituicaoArquivo Substitui(const QString& Novo, const QString& Destino);

    SubstituicaoArquivo(SubstituicaoArquivo&& outra) noexcept;
    SubstituicaoArquivo& operator=(SubstituicaoArquivo&&) = delete;
    SubstituicaoArquivo(const SubstituicaoArquivo&) = delete;
    SubstituicaoArquivo& operator=(const SubstituicaoArquivo&) = delete;
    // Keeps the new file: the previous one is dropped.
    ~SubstituicaoArquivo();

    // Puts the previous file back (removes the new one when there was none).
    // Raises EInOutError when it cannot.
    void Desfaz();

private:
    SubstituicaoArquivo(QString destino, QString anterior, bool existia)
        : FDestino(std::move(destino)), FAnterior(std::move(anterior)), FExistia(existia) {}

    QString FDestino;
    QString FAnterior; // empty once kept or undone
    bool FExistia;
    bool FAtiva = true;
};

} // namespace plataforma
