// The subject alternative names of a certificate, where the CPF and CNPJ of
// its holder are kept: the extension comes from whoever issued it.
#include "certs/OrvCPFCNPJ.h"
#include "platform/OrvExcecoes.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const QByteArray extensao(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
    try {
        const QString numero = CPFCNPJDosNomesAlternativos(extensao);
        // Only a formatted CPF or CNPJ, or nothing, comes out.
        if (!numero.isEmpty() && numero.size() != 14 && numero.size() != 18)
            __builtin_trap();
    } catch (const EOrvErro&) {
        // An extension that cannot be decoded is reported, never read.
    }
    return 0;
}
