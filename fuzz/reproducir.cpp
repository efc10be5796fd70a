// Without libFuzzer (no clang here): replays every file of the folders or files given, once,
// through the target's entry point. A broken rule aborts, as it would under libFuzzer.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "objetivo.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::vector<fs::path> archivos;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!a.empty() && a[0] == '-') continue;  // libFuzzer's options mean nothing here
        if (fs::is_directory(a)) {
            for (const auto& e : fs::directory_iterator(a))
                if (e.is_regular_file()) archivos.push_back(e.path());
        } else {
            archivos.emplace_back(a);
        }
    }
    std::size_t n = 0;
    for (const auto& ruta : archivos) {
        std::ifstream f(ruta, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "no se puede leer %s\n", ruta.c_str());
            return 1;
        }
        std::string datos((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(datos.data()), datos.size());
        ++n;
    }
    std::printf("%zu entradas reproducidas\n", n);
    return n > 0 ? 0 : 1;
}
