#include "zip/DiferencaProgramas.h"

#include <algorithm>
#include <cstring>
#include <divsufsort.h>
#include <new>
#include <span>

namespace compactacao {

namespace {

using Bytes = std::span<const unsigned char>;

// A match shorter than the one the current alignment keeps plus this many
// bytes is not worth a new step.
constexpr qint64 GanhoMinimo = 8;
// Inside a long region that the current alignment already rebuilds almost as
// well as the best match, the search moves on by the match's length less this
// many bytes instead of one byte at a time, which keeps long runs of equal
// bytes (zero padding) from taking quadratic time.
constexpr qint64 AvancoLongo = 256;

qint64 Comum(Bytes A, Bytes B) {
    const size_t limite = std::min(A.size(), B.size());
    size_t i = 0;
    while (i < limite && A[i] == B[i]) {
        ++i;
    }
    return static_cast<qint64>(i);
}

// Lexicographic order, a proper prefix first: in long runs of one byte the
// search must still reach the longest suffix.
bool Menor(Bytes A, Bytes B) {
    const int ordem = std::memcmp(A.data(), B.data(), std::min(A.size(), B.size()));
    return ordem < 0 || (ordem == 0 && A.size() < B.size());
}

struct Coincidencia {
    qint64 Posicao = 0;
    qint64 Tamanho = 0;
};

// The earlier program indexed by its suffixes, sorted by libdivsufsort.
class IndiceSufixos {
public:
    explicit IndiceSufixos(Bytes Anterior) : FAnterior(Anterior), FSufixos(Anterior.size()) {
        if (!Anterior.empty() &&
            divsufsort(Anterior.data(), FSufixos.data(), static_cast<saidx_t>(Anterior.size())) != 0) {
            throw std::bad_alloc();
        }
    }

    // The longest prefix of Alvo found in the earlier program.
    Coincidencia MaisLonga(Bytes Alvo) const {
        if (FSufixos.empty()) {
            return {};
        }
        size_t inicio = 0;
        size_t fim = FSufixos.size() - 1;
        while (fim - inicio > 1) {
            const size_t meio = inicio + (fim - inicio) / 2;
            const Bytes sufixo = Sufixo(meio);
            if (Menor(sufixo, Alvo)) {
                inicio = meio;
            } else {
                fim = meio;
            }
        }
        const Coincidencia a{FSufixos[inicio], Comum(Sufixo(inicio), Alvo)};
        const Coincidencia b{FSufixos[fim], Comum(Sufixo(fim), Alvo)};
        return a.Tamanho >= b.Tamanho ? a : b;
    }

private:
    Bytes Sufixo(size_t Indice) const { return FAnterior.subspan(static_cast<size_t>(FSufixos[Indice])); }

    Bytes FAnterior;
    std::vector<saidx_t> FSufixos;
};

// How far a step may reach forward from the end of the previous match (or
// back from the start of the next one): the length where matching bytes
// minus half the bytes covered is largest.
qint64 ExtensaoAFrente(Bytes Anterior, Bytes Novo, qint64 DeNovo, qint64 AteNovo, qint64 DeAnterior) {
    qint64 iguais = 0, melhor = 0, extensao = 0;
    const qint64 tamanhoAnterior = static_cast<qint64>(Anterior.size());
    for (qint64 i = 0; DeNovo + i < AteNovo && DeAnterior + i < tamanhoAnterior;) {
        if (Anterior[static_cast<size_t>(DeAnterior + i)] == Novo[static_cast<size_t>(DeNovo + i)]) {
            ++iguais;
        }
        ++i;
        if (iguais * 2 - i > melhor * 2 - extensao) {
            melhor = iguais;
            extensao = i;
        }
    }
    return extensao;
}

qint64 ExtensaoAtras(Bytes Anterior, Bytes Novo, qint64 DeNovo, qint64 AteNovo, qint64 DeAnterior) {
    qint64 iguais = 0, melhor = 0, extensao = 0;
    for (qint64 i = 1; DeNovo - i >= AteNovo && DeAnterior - i >= 0; ++i) {
        if (Anterior[static_cast<size_t>(DeAnterior - i)] == Novo[static_cast<size_t>(DeNovo - i)]) {
            ++iguais;
        }
        if (iguais * 2 - i > melhor * 2 - extensao) {
            melhor = iguais;
            extensao = i;
        }
    }
    return extensao;
}

// Where the forward extension of one match and the backward extension of the
// next overlap, the split that keeps the most matching bytes.
qint64 Divisao(Bytes Anterior, Bytes Novo, qint64 InicioFrente, qint64 AnteriorFrente, qint64 InicioAtras,
               qint64 AnteriorAtras, qint64 Sobreposicao) {
    qint64 saldo = 0, melhor = 0, divisao = 0;
    for (qint64 i = 0; i < Sobreposicao; ++i) {
        if (Novo[static_cast<size_t>(InicioFrente + i)] ==
            Anterior[static_cast<size_t>(AnteriorFrente + i)]) {
            ++saldo;
        }
        if (Novo[static_cast<size_t>(InicioAtras + i)] == Anterior[static_cast<size_t>(AnteriorAtras + i)]) {
            --saldo;
        }
        if (saldo > melhor) {
            melhor = saldo;
            divisao = i + 1;
        }
    }
    return divisao;
}

// The scan over the new program: at each position the longest match in the
// earlier program, taken when it beats the alignment of the previous match by
// more than GanhoMinimo bytes.
class Comparacao {
public:
    Comparacao(Bytes Anterior, Bytes Novo) : FAnterior(Anterior), FNovo(Novo), FIndice(Anterior) {}

    std::vector<PassoDelta> Passos() {
        const qint64 tamanhoNovo = static_cast<qint64>(FNovo.size());
        qint64 busca = 0, tamanho = 0, posicao = 0;
        while (busca < tamanhoNovo) {
            qint64 pontos = 0;
            qint64 contados = busca += tamanho;
            for (; busca < tamanhoNovo;) {
                const Coincidencia achada = FIndice.MaisLonga(FNovo.subspan(static_cast<size_t>(busca)));
                tamanho = achada.Tamanho;
                posicao = achada.Posicao;
                for (; contados < busca + tamanho; ++contados) {
                    pontos += AlinhadoIgual(contados);
                }
                if ((tamanho == pontos && tamanho != 0) || tamanho > pontos + GanhoMinimo) {
                    break;
                }
                const qint64 avanco = tamanho > AvancoLongo ? tamanho - AvancoLongo : 1;
                for (qint64 k = 0; k < avanco; ++k, ++busca) {
                    pontos -= AlinhadoIgual(busca);
                }
            }
            if (tamanho != pontos || busca == tamanhoNovo) {
                Fecha(busca, posicao);
            }
        }
        return std::move(FPassos);
    }

private:
    // Whether the byte of the new program at Posicao equals the earlier
    // program's byte under the previous match's alignment.
    qint64 AlinhadoIgual(qint64 Posicao) const {
        const qint64 noAnterior = Posicao + FDeslocamento;
        return noAnterior >= 0 && noAnterior < static_cast<qint64>(FAnterior.size()) &&
               FAnterior[static_cast<size_t>(noAnterior)] == FNovo[static_cast<size_t>(Posicao)];
    }

    // Ends the step that covers the new program up to the match at Busca
    // (earlier position Posicao).
    void Fecha(qint64 Busca, qint64 Posicao) {
        qint64 frente = ExtensaoAFrente(FAnterior, FNovo, FUltimaBusca, Busca, FUltimaPosicao);
        qint64 atras = Busca < static_cast<qint64>(FNovo.size())
                           ? ExtensaoAtras(FAnterior, FNovo, Busca, FUltimaBusca, Posicao)
                           : 0;
        const qint64 sobreposicao = (FUltimaBusca + frente) - (Busca - atras);
        if (sobreposicao > 0) {
            const qint64 divisao =
                Divisao(FAnterior, FNovo, FUltimaBusca + frente - sobreposicao,
                        FUltimaPosicao + frente - sobreposicao, Busca - atras, Posicao - atras, sobreposicao);
            frente += divisao - sobreposicao;
            atras -= divisao;
        }
        const qint64 copia = (Busca - atras) - (FUltimaBusca + frente);
        if (frente > 0 || copia > 0) {
            FPassos.push_back({FSaltoPendente, frente, copia});
            FSaltoPendente = 0;
        }
        FSaltoPendente += (Posicao - atras) - (FUltimaPosicao + frente);
        FUltimaBusca = Busca - atras;
        FUltimaPosicao = Posicao - atras;
        FDeslocamento = Posicao - Busca;
    }

    Bytes FAnterior;
    Bytes FNovo;
    IndiceSufixos FIndice;
    std::vector<PassoDelta> FPassos;
    qint64 FUltimaBusca = 0;
    qint64 FUltimaPosicao = 0;
    qint64 FDeslocamento = 0;
    qint64 FSaltoPendente = 0;
};

Bytes ComoBytes(const QByteArray& Dados) {
    return {reinterpret_cast<const unsigned char*>(Dados.constData()), static_cast<size_t>(Dados.size())};
}

} // namespace

std::vector<PassoDelta> ComparaProgramas(const QByteArray& Anterior, const QByteArray& Novo) {
    return Comparacao(ComoBytes(Anterior), ComoBytes(Novo)).Passos();
}

} // namespace compactacao
