/*
 * Works out the project's folders by climbing from the running program to the folder holding
 * CMakeCache.txt, then reading the other locations from that file. Each public function keeps its
 * result in a function-local static, so the search runs once, on first use. A failed lookup prints
 * a line and aborts.
 */
#include "apoyo/rutas.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace apoyo {
namespace {

[[noreturn]] void sin_ruta(const char* que) {
    std::fprintf(stderr, "[apoyo] %s\n", que);
    std::abort();
}

// The nearest folder above the program that holds the build's configuration.
std::filesystem::path buscar_binarios() {
    std::error_code ec;
    std::filesystem::path programa = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) sin_ruta("no puedo leer /proc/self/exe");
    // With the program in /p/build/debug/tests, that folder is tried first, then /p/build/debug.
    // The filesystem root itself is never tried.
    for (std::filesystem::path d = programa.parent_path(); !d.empty() && d != d.root_path(); d = d.parent_path())
        if (std::filesystem::exists(d / "CMakeCache.txt", ec)) return d;
    sin_ruta("el programa de pruebas no está en una carpeta de compilación");
}

// A value of the build's configuration ("NAME:TYPE=value").
std::string valor_configuracion(const std::string& clave) {
    std::ifstream cache(std::filesystem::path(carpeta_binarios()) / "CMakeCache.txt");
    // `clave` must carry the type and the "=", since the value is whatever follows its length:
    // "KESTRUN_DIST:PATH=/p/web" gives "/p/web".
    for (std::string linea; std::getline(cache, linea);)
        if (linea.starts_with(clave)) return linea.substr(clave.size());
    std::fprintf(stderr, "[apoyo] CMakeCache.txt no tiene %s\n", clave.c_str());
    std::abort();
}

}  // namespace

const std::string& carpeta_binarios() {
    static const std::string r = buscar_binarios().string();
    return r;
}

const std::string& carpeta_raiz() {
    static const std::string r = valor_configuracion("CMAKE_HOME_DIRECTORY:INTERNAL=");
    return r;
}

const std::string& carpeta_front_end() {
    static const std::string r = valor_configuracion("KESTRUN_DIST:PATH=");
    return r;
}

const std::string& carpeta_fixtures() {
    static const std::string r = (std::filesystem::path(carpeta_raiz()) / "tests" / "fixtures").string();
    return r;
}

}  // namespace apoyo
