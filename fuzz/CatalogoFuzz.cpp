// Any bytes as the maker's version catalogue: read, taken apart into tags and
// applied to a list of every system, they either give values or fail with a
// message; never a crash. A value read is the text between its quotes, and a
// date is 0 or lies on a real day.
#include "app/RegrasCatalogo.h"
#include "platform/OrvExcecoes.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho) {
    const QByteArray bytes(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
    std::vector<std::unique_ptr<TOrvAppReg>> lista;
    for (const TOrvSistema sistema : TodosSistemas) {
        lista.push_back(std::make_unique<TOrvAppReg>());
        lista.back()->Sistema = sistema;
    }
    QString texto = TextoCatalogo(bytes);
    QString tag;
    while (ProximaTag(texto, tag)) {
        if (!tag.endsWith(QLatin1Char('>')) || tag.indexOf(QLatin1Char('>')) != tag.size() - 1) {
            std::abort();
        }
        if (ValorAtributo(QStringLiteral("Versao"), tag).contains(QLatin1Char('"'))) {
            std::abort();
        }
        try {
            AplicaTag(tag, lista);
        } catch (const EOrvErro&) {
            // A malformed value fails with its reason.
        }
    }
    // Days from 1899-12-30 to 0001-01-01 and to 10000-01-01: a date read lies
    // between them, or is 0.
    constexpr double primeiroDia = -693593;
    constexpr double depoisDoUltimo = 2958466;
    for (const auto& registro : lista) {
        if (registro->DataHora != 0 &&
            (registro->DataHora < primeiroDia || registro->DataHora >= depoisDoUltimo)) {
            std::abort();
        }
        if (TextoDataHora(registro->DataHora).size() != 14) {
            std::abort();
        }
        FormataMilhar(QString::number(registro->Tamanho));
    }
    try {
        DataCatalogo(QString::fromLatin1(bytes.left(19)));
    } catch (const EOrvErro&) {
    }
    return 0;
}
