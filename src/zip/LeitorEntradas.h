#pragma once

#include "zip/ArquivoZip.h"
#include "zip/SaidaEntrada.h"
#include "zip/ZipRaii.h"

#include <QFile>
#include <memory>
#include <vector>

namespace compactacao {

// Reads entries of one archive on one thread, with its own file and its own
// libzip handle (libzip handles are not shared between threads).
class LeitorEntradas {
public:
    LeitorEntradas(const QString& Arquivo, const QByteArray& Senha);

    // Reads the entry into Saida and concludes it.
    void Extrai(const EntradaZip& Entrada, SaidaEntrada& Saida);

private:
    void ExtraiDoArquivo(const EntradaZip& Entrada, SaidaEntrada& Saida);
    void ExtraiPeloLibzip(const EntradaZip& Entrada, SaidaEntrada& Saida);
    void LeBloco(const EntradaZip& Entrada, char* Destino, qint64 Tamanho);

    QString FNome;
    QByteArray FSenha;
    QFile FArquivo;
    ZipPtr FZip; // opened on first use
    std::vector<char> FEntrada;
    std::vector<char> FSaida;
};

} // namespace compactacao
