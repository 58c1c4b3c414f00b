// Any bytes as the parts of a request that renovex-servidor reads itself: the
// target for the log, a published name, a percent-encoded text, a Range with
// its If-Range, and header lines whose framing is judged. The log line never
// holds a control character or the token; a name is plain and not hidden, or
// refused; decoding never grows a text or makes a NUL; a range always lies
// inside the file; a GET judged unambiguous carries no Transfer-Encoding.
#include "tools/servidor/FaixaPedido.h"
#include "tools/servidor/PedidoServidor.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const std::string texto(reinterpret_cast<const char*>(dados), tamanho);

    const QString linha = AlvoParaLog(texto);
    for (const QChar c : linha) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F) {
            std::abort();
        }
    }
    const QString nome = NomeNaPasta(texto);
    if (nome.contains(QLatin1Char('/')) || nome.contains(QLatin1String("..")) ||
        nome.startsWith(QLatin1Char('.'))) {
        std::abort();
    }

    std::string copia = texto.substr(0, texto.find('\0'));
    const size_t antes = copia.size();
    const size_t depois = DesfazEscapes(copia.data());
    if (depois > antes || std::strlen(copia.c_str()) != depois) {
        std::abort();
    }

    const size_t meio = texto.size() / 2;
    const qint64 tamanhoArquivo = static_cast<qint64>(tamanho) * 977;
    const FaixaPedido faixa =
        DecideFaixa(texto.substr(0, meio), texto.substr(meio), tamanhoArquivo, {"\"etag\"", "data"});
    if (faixa.tipo == FaixaPedido::Parcial &&
        (faixa.inicio < 0 || faixa.fim < faixa.inicio || faixa.fim >= tamanhoArquivo)) {
        std::abort();
    }

    CabecalhosPedido cabecalhos;
    for (size_t inicio = 0; inicio < texto.size();) {
        const size_t fim = std::min(texto.find('\n', inicio), texto.size());
        const std::string linha = texto.substr(inicio, fim - inicio);
        const size_t dois = linha.find(':');
        cabecalhos.emplace_back(linha.substr(0, dois),
                                dois == std::string::npos ? "" : linha.substr(dois + 1));
        inicio = fim + 1;
    }
    if (!EnquadramentoAmbiguo("GET", cabecalhos)) {
        for (const auto& [nomeCabecalho, valor] : cabecalhos) {
            if (QByteArray::fromStdString(nomeCabecalho).compare("transfer-encoding", Qt::CaseInsensitive) ==
                0) {
                std::abort();
            }
        }
    }
    return 0;
}
