// Any bytes given as a .reg file: the parser either refuses them with
// EFormatoInvalido or gives a tree that, written out and read back, is the
// same tree. Anything else (a crash, another exception, a different tree)
// is a fault.
#include "platform/OrvExcecoes.h"
#include "platform/RegistryStore.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    using plataforma::ArvoreRegistro;
    const QString raiz = QStringLiteral("HKEY_CURRENT_USER");
    const QByteArray conteudo(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
    std::optional<ArvoreRegistro> arvore;
    try {
        arvore = ArvoreRegistro::Interpreta(conteudo, raiz);
    } catch (const EFormatoInvalido&) {
        return 0;
    }
    if (!(ArvoreRegistro::Interpreta(arvore->Serializa(raiz), raiz) == *arvore)) {
        std::abort();
    }
    return 0;
}
