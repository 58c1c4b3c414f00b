#pragma once

#include "zip/ArquivoZip.h"
#include "zip/BlocoTrabalho.h"
#include "zip/CifraPkware.h"
#include "zip/SaidaEntrada.h"
#include "zip/ZipRaii.h"

#include <QFile>
#include <memory>
#include <optional>
#include <vector>

namespace compactacao {

class Descompressor;
class LeituraAes;

// True when our own reader takes the entry: no encryption, the PKWARE cipher
// or WinZip AES, and a method of Descompressor.h. libzip reads the rest.
bool LeituraPropria(const EntradaZip& Entrada);

// True when the entry's data are to be checked against its stored CRC.
bool CrcGuardado(const EntradaZip& Entrada);

// An entry read straight from the archive file, block by block: the caller
// reads a block, decrypts it in place when it is under the PKWARE cipher (so
// that two entries can be decrypted in one interleaved loop) and hands it back
// to be decompressed and written. No other copy of the data is made. A WinZip
// AES block comes read, authenticated and decrypted (LeituraAes.h).
class FluxoEntrada {
public:
    // Opens the archive at the entry's data and checks the password against
    // the entry's encryption header; raises EFalhaExtracao when it does not match.
    FluxoEntrada(const QString& Arquivo, const EntradaZip& Entrada, const QByteArray& Senha,
                 SaidaEntrada& Saida);
    ~FluxoEntrada();

    // Reads the next block into Bloco(); answers its size, 0 at the end.
    size_t Le();
    // False while the entry's reading thread has no block ready (Le would wait).
    bool Pronto() const;
    uint8_t* Bloco() { return FBloco->Bytes(); }
    // The entry's PKWARE cipher; nothing when it has none.
    CifraPkware* Cifra() { return FCifra ? &*FCifra : nullptr; }
    // Takes the block just read (and decrypted, under PKWARE).
    void Consome(size_t Tamanho);
    // Under WinZip AES whatever follows the compressed stream is still read:
    // the authentication code covers it.
    bool Acabou() const { return FAes ? FUltima : FRestante == 0 || FFimDados; }
    // Checks that the entry arrived whole, intact and authentic, and keeps its file.
    void Conclui();

private:
    void LeExato(char* destino, qint64 tamanho);
    void AbreAes(const QByteArray& senha);

    const EntradaZip& FEntradaZip;
    SaidaEntrada& FSaida;
    QFile FArquivo;
    quint64 FRestante;
    std::optional<CifraPkware> FCifra;
    std::unique_ptr<Descompressor> FDescompressor;
    bool FFimDados = false; // the compressed stream has ended
    std::unique_ptr<BlocoTrabalho> FBloco;
    std::unique_ptr<LeituraAes> FAes; // after the file: its thread reads it
    bool FUltima = false;             // WinZip AES: the last block has come
};

// Entries of the other methods (without WinZip AES), read by libzip with
// a handle of this thread's own (libzip handles are not shared between threads).
class LeitorLibzip {
public:
    LeitorLibzip(const QString& Arquivo, const QByteArray& Senha) : FArquivo(Arquivo), FSenha(Senha) {}
    void Extrai(const EntradaZip& Entrada, SaidaEntrada& Saida);

private:
    QString FArquivo;
    QByteArray FSenha;
    ZipPtr FZip; // opened on first use
    std::vector<char> FBloco;
};

} // namespace compactacao
