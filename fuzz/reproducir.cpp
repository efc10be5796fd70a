// Replays every file of the folders or files given, once, through the named target's entry
// point: fuzz_repeticion <target> <folder or file>... A broken rule aborts, as it would while
// fuzzing, and names the input that broke it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "objetivo.hpp"
#include "objetivos.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    fuzz::preparar();
    if (argc < 3) {
        std::fprintf(stderr, "uso: %s <objetivo> <carpeta o archivo>...\n", argv[0]);
        return 2;
    }
    const auto& tabla = fuzz::objetivos();
    auto it = std::find_if(tabla.begin(), tabla.end(),
                           [&](const fuzz::Objetivo& o) { return std::strcmp(o.nombre, argv[1]) == 0; });
    if (it == tabla.end()) {
        std::fprintf(stderr, "no hay objetivo %s\n", argv[1]);
        return 2;
    }
    std::vector<fs::path> archivos;
    for (int i = 2; i < argc; ++i) {
        fs::path a = argv[i];
        if (fs::is_directory(a)) {
            for (const auto& e : fs::directory_iterator(a))
                if (e.is_regular_file()) archivos.push_back(e.path());
        } else {
            archivos.push_back(a);
        }
    }
    // A fixed order, so a failing replay repeats the same way.
    std::sort(archivos.begin(), archivos.end());
    std::size_t n = 0;
    for (const auto& ruta : archivos) {
        std::ifstream f(ruta, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "no se puede leer %s\n", ruta.c_str());
            return 1;
        }
        std::string datos((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "%s\n", ruta.c_str());
        it->entrada(reinterpret_cast<const std::uint8_t*>(datos.data()), datos.size());
        ++n;
    }
    std::printf("%zu entradas reproducidas\n", n);
    return n > 0 ? 0 : 1;
}
