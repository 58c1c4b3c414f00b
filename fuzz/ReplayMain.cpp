// Runs a fuzz target over the files of its corpus folders (or over single
// files), so that a build without libFuzzer still replays every seed and every
// input that once made a target fail.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho);

namespace {

void Executa(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(entrada)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    int executados = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path caminho(argv[i]);
        if (std::filesystem::is_directory(caminho)) {
            for (const auto& entrada : std::filesystem::recursive_directory_iterator(caminho)) {
                if (entrada.is_regular_file()) {
                    Executa(entrada.path());
                    ++executados;
                }
            }
        } else {
            Executa(caminho);
            ++executados;
        }
    }
    std::printf("%d inputs replayed\n", executados);
    return executados > 0 ? 0 : 1;
}
