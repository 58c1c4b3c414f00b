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
    quint16 metodo = 0;    // ZIP method number (under WinZip AES, the one its extra field names)
    quint16 cifra = 0;     // ZIP_EM_*
    quint16 versaoAes = 0; // 1 (AE-1) or 2 (AE-2: no CRC stored) under WinZip AES
    bool pasta = false;
    bool link = false;
    unsigned modo = 0644;
    // Where its data start and what its local header says about the password check.
    quint64 inicioDados = 0;
    quint16 opcoes = 0;
    quint16 horaDos = 0;
};

// Bounds that no package comes near: an archive past them is refused before
// anything is written, so a small hostile file cannot fill the disk or the
// memory.
struct LimitesExtracao {
    quint64 entradas = 1000000;
    quint64 tamanhoTotal = quint64(16) << 30; // sum of the declared sizes
    // The declared sizes against the archive's own size (deflate reaches at most
    // about 1030 to 1), checked once the total passes tamanhoSemRazao.
    quint64 razao = 1100;
    quint64 tamanhoSemRazao = quint64(16) << 20;
};

// An archive being read: libzip lists its entries, our reader of the central
// directory checks the layout (local names, overlaps, bounds); the extraction
// runs on two threads. Entries without encryption, under the traditional
// PKWARE cipher or WinZip AES, stored or compressed with deflate, Deflate64,
// bzip2 or LZMA, are read straight from the file by our own reader (OpenSSL
// for AES, ISA-L, libbz2 and liblzma, our own Deflate64); libzip reads any other
// method.
class ArquivoZip {
public:
    // Called from the extraction threads with the bytes written so far.
    using Progresso = std::function<void(quint64 Feito, quint64 Total)>;

    // Opens and lists the archive; raises EFalhaExtracao with the reason
    // (ArquivoDanificado when it is not a ZIP archive we can read, or its
    // entries overlap or a local name differs from the listed one;
    // LimiteExcedido past the bounds; Leitura when the file cannot be read).
    static ArquivoZip Abre(const QString& Arquivo, const LimitesExtracao& Limites = {});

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
    // damaged data stop it. Raises EFalhaExtracao with the reason at the first
    // failure; the entry being written then is removed, the ones done stay.
    // Nothing is written when the destination's free space is less than the
    // sum of the declared sizes (SemEspaco). An existing file at an entry's
    // name is replaced, never opened (a FIFO or a device there would hang or
    // feed the extraction). Parar is polled between blocks: when it turns true the extraction stops
    // and EOperacaoInterrompida is raised.
    void ExtraiTudo(const QString& Destino, bool CriaPastas, const Progresso& AoProgredir,
                    const std::atomic<bool>& Parar) const;

private:
    static ArquivoZip Lista(const QString& Arquivo, const LimitesExtracao& Limites);
    void Extrai(const QString& Destino, bool CriaPastas, const Progresso& AoProgredir,
                const std::atomic<bool>& Parar) const;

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
