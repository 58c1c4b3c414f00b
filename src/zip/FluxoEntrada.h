#pragma once

#include "zip/ArquivoZip.h"
#include "zip/CifraPkware.h"
#include "zip/SaidaEntrada.h"
#include "zip/ZipRaii.h"

#include <QFile>
#include <memory>
#include <optional>
#include <vector>

namespace compactacao {

class Inflador;

// An entry read straight from the archive file, block by block: the caller
// reads a block, decrypts it in place (so that two entries can be decrypted
// in one interleaved loop) and hands it back to be inflated, or taken as it
// is when stored, and written. No other copy of the data is made.
class FluxoEntrada {
public:
    // Opens the archive at the entry's data and checks the password against
    // the entry's encryption header; raises EOrvErro when it does not match.
    FluxoEntrada(const QString& Arquivo, const EntradaZip& Entrada, const QByteArray& Senha,
                 SaidaEntrada& Saida);
    ~FluxoEntrada();

    // Reads the next block into Bloco(); answers its size, 0 at the end.
    size_t Le();
    uint8_t* Bloco() { return reinterpret_cast<uint8_t*>(FEntrada.data()); }
    // The entry's cipher; nothing when it is not encrypted.
    CifraPkware* Cifra() { return FCifra ? &*FCifra : nullptr; }
    // Takes the decrypted block just read.
    void Consome(size_t Tamanho);
    bool Acabou() const { return FRestante == 0 || FFimDeflate; }
    // Checks that the entry arrived whole and intact and keeps its file.
    void Conclui();

private:
    void LeExato(char* destino, qint64 tamanho);

    const EntradaZip& FEntradaZip;
    SaidaEntrada& FSaida;
    QFile FArquivo;
    quint64 FRestante;
    std::optional<CifraPkware> FCifra;
    std::unique_ptr<Inflador> FInflador;
    bool FFimDeflate = false;
    std::vector<char> FEntrada;
    std::vector<char> FSaidaInflada;
};

// Entries of the other kinds (WinZip AES, other methods), read by libzip with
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
