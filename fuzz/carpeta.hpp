#pragma once
// For fuzz targets whose reader takes files: a folder of this run, removed at exit, and a whole
// write of one input file into it.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace fuzz {

// "<temp>/kestrun_fuzz_<nombre>_<pid>", made once with `sub` folders inside.
inline const std::filesystem::path& carpeta(std::string_view nombre, std::initializer_list<const char*> sub) {
    // Never destroyed: the exit handler runs after the statics made before it are gone, and a
    // path destroyed by then would remove nothing.
    static const std::filesystem::path* const r = [&] {
        auto* p = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                            ("kestrun_fuzz_" + std::string(nombre) + "_" + std::to_string(::getpid())));
        std::filesystem::create_directories(*p);
        for (const char* s : sub) std::filesystem::create_directories(*p / s);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*r, ec);
        });
        return p;
    }();
    return *r;
}

inline void poner(const std::filesystem::path& ruta, std::string_view bytes) {
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Fills the files under `raiz` with the input cut at NUL bytes, one piece each in the list's order;
// a piece "-" leaves its file out, so each one is also read missing. Answers what is left after
// the last file's piece.
template <class Lista>
std::string_view repartir(const std::filesystem::path& raiz, const Lista& archivos, std::string_view entrada) {
    for (const auto& archivo : archivos) {
        const auto corte = entrada.find('\0');
        const std::string_view pieza = entrada.substr(0, corte);
        std::error_code ec;
        if (pieza == "-") std::filesystem::remove(raiz / archivo, ec);
        else poner(raiz / archivo, pieza);
        entrada = corte == std::string_view::npos ? std::string_view() : entrada.substr(corte + 1);
    }
    return entrada;
}

}  // namespace fuzz
