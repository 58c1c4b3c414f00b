// What the updater takes from outside to check a signed package: the
// catalogue's values of one system (its statement and signature) and the
// pinned keys of the machine's store, as lines of any bytes. The package's
// digest line may carry, after tabs, the rebuilt program's and reports'
// digests of a package with deltas. Whatever they hold, the check answers a
// reason or accepts; it accepts only what the key signed, and a statement it
// writes always has its version's lines: seven, or nine with deltas.
#include "platform/OrvExcecoes.h"
#include "sistemas/ChaveEd25519.h"
#include "sistemas/VerificacaoPacote.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const QStringList linhas =
        QString::fromUtf8(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho))
            .split(QLatin1Char('\n'));
    if (linhas.size() < 9) {
        return 0;
    }
    const QStringList resumos = linhas[5].split(QLatin1Char('\t'));
    const DeclaracaoPacote declaracao{
        linhas[0],        linhas[1],        linhas[2].toInt(), linhas[3], linhas[4].toLongLong(),
        resumos.value(0), resumos.value(1), resumos.value(2)};
    const ChavesPublicas chaves = InterpretaChavesPublicas(linhas.mid(8));
    if (!VerificaAssinatura(declaracao, linhas[6], chaves).isEmpty()) {
        return 0;
    }
    // Accepted: a well-formed statement that one of the keys really signed.
    const int linhasDaVersao = declaracao.Sha256Executavel.isEmpty() ? 7 : 9;
    if (!ProblemaDeclaracao(declaracao).isEmpty() ||
        TextoDeclaracao(declaracao).count('\n') != linhasDaVersao) {
        std::abort();
    }
    const QByteArray assinatura = QByteArray::fromHex(linhas[6].toLatin1());
    bool assinada = false;
    for (const QByteArray& chave : chaves.Validas) {
        assinada = assinada || VerificaEd25519(chave, TextoDeclaracao(declaracao), assinatura);
    }
    if (!assinada) {
        std::abort();
    }
    VerificaRetrocesso(declaracao.Data, linhas[7]);
    return 0;
}
