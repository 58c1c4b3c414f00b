#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace compactacao {

// A 256 KiB work buffer of the extraction (a block read from the archive, or
// what a block inflates to). A package of reports holds entries by the
// hundred, each needing two or three such buffers for a moment: the blocks of
// finished entries are kept for the next ones instead of being mapped, zeroed
// and faulted in anew, which cost more than the data of a small entry. At
// most a few are kept, so memory stays bounded.
class BlocoTrabalho {
public:
    static constexpr size_t Tamanho = 256 * 1024;

    BlocoTrabalho();
    ~BlocoTrabalho();
    BlocoTrabalho(const BlocoTrabalho&) = delete;
    BlocoTrabalho& operator=(const BlocoTrabalho&) = delete;

    // Uninitialised until written.
    char* Dados() { return FDados.get(); }
    uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(FDados.get()); }
    const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(FDados.get()); }

private:
    std::unique_ptr<char[]> FDados;
};

} // namespace compactacao
