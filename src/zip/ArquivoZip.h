#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

namespace compactacao {

// One entry of an archive as listed, with what its extraction needs.
struct EntradaZip {
    quint64 indice = 0;
    QString nome; // stored name, as UTF-8 text
    quint64 tamanho = 0;
    quint64 tamanhoCompactado = 0;
    quint32 crc = 0;
    quint16 metodo = 0; // ZIP_CM_*
    quint16 cifra = 0;  // ZIP_EM_*
    bool pasta = false;
    bool link = false;
    unsigned modo = 0644;
    // Where its data start (0 when libzip alone reads the entry) and what its
    // local header says about the password check.
    quint64 inicioDados = 0;
    quint16 opcoes = 0;
    quint16 horaDos = 0;
};

// An archive being read: libzip opens it and lists its entries; the
// extraction runs on two threads with one archive handle each. Entries under
// the traditional PKWARE cipher (or none), stored or deflated, are read
// straight from the file with our own decryption loop and zlib; every other
// kind (WinZip AES, other methods) goes through libzip.
class ArquivoZip {
public:
    // Called from the extraction threads with the bytes written so far.
    using Progresso = std::function<void(quint64 Feito, quint64 Total)>;

    // Opens and lists the archive; raises EFormatoInvalido with the reason
    // when it is not a ZIP archive libzip can read, EInOutError when it cannot be read.
    static ArquivoZip Abre(const QString& Arquivo);

    void DefineSenha(const QString& Senha) { FSenha = Senha.toUtf8(); }
    const QString& Arquivo() const { return FArquivo; }
    const std::vector<EntradaZip>& Entradas() const { return FEntradas; }
    QStringList Nomes() const;
    quint64 TamanhoTotal() const;

    // Extracts every entry below Destino, creating the stored folders when
    // CriaPastas is set (without it an entry in a missing folder fails). An
    // unsafe entry (absolute name, "..", a link, or a path through a link in
    // the destination) refuses the extraction before anything is written or
    // when it is met; data past an entry's declared size, a wrong password or
    // damaged data stop it. Raises EOrvErro with the reason at the first
    // failure; the entry being written then is removed, the ones done stay.
    // Parar is polled between blocks: when it turns true the extraction stops
    // and EOperacaoInterrompida is raised.
    void ExtraiTudo(const QString& Destino, bool CriaPastas, const Progresso& AoProgredir,
                    const std::atomic<bool>& Parar) const;

private:
    QString FArquivo;
    QByteArray FSenha;
    std::vector<EntradaZip> FEntradas;
};

// The extraction was stopped from outside.
class EOperacaoInterrompida : public std::exception {
public:
    const char* what() const noexcept override { return "extração interrompida"; }
};

} // namespace compactacao
