#pragma once
// What the copy tests share: a fixture machine with a save folder and a backups root, and the
// outside tools that judge a zip file on their own.
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/capacidades.hpp"
#include "apoyo/temporal.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/copias.hpp"

namespace copias_apoyo {

namespace fs = std::filesystem;

// Output and exit status of a shell-free command line made by the test itself.
inline std::pair<int, std::string> ejecutar(const std::string& linea) {
    std::string salida;
    FILE* p = ::popen((linea + " 2>&1").c_str(), "r");
    if (!p) return {-1, ""};
    char b[4096];
    std::size_t n;
    while ((n = std::fread(b, 1, sizeof(b), p)) > 0) salida.append(b, n);
    int st = ::pclose(p);
    return {WEXITSTATUS(st), salida};
}

inline std::string comillas(const fs::path& p) {
    std::string r = "'";
    for (char c : p.string()) {
        if (c == '\'') r += "'\\''";
        else r += c;
    }
    return r + "'";
}

// Debian's unzip and zipinfo both accept the file.
inline void aceptado_por_unzip(const fs::path& zip) {
    auto [c1, s1] = ejecutar("unzip -t " + comillas(zip));
    EXPECT_EQ(c1, 0) << s1;
    auto [c2, s2] = ejecutar("zipinfo " + comillas(zip));
    EXPECT_EQ(c2, 0) << s2;
}

// Where the data of the first entry named `nombre` starts in a zip file's bytes: past its local
// header, its name and its extra fields (whose length are the two bytes before the name).
inline std::size_t inicio_datos(const std::string& bytes, const std::string& nombre) {
    const auto pos = bytes.find(nombre);
    if (pos == std::string::npos || pos < 2) return std::string::npos;
    const std::size_t extra = static_cast<unsigned char>(bytes[pos - 2]) | static_cast<unsigned char>(bytes[pos - 1]) << 8;
    return pos + nombre.size() + extra;
}

// Entry names in archive order.
inline std::vector<std::string> entradas_zip(const fs::path& ruta) {
    std::vector<std::string> v;
    int e = 0;
    zip_t* z = zip_open(ruta.c_str(), ZIP_RDONLY, &e);
    if (!z) return v;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) v.push_back(zip_get_name(z, static_cast<zip_uint64_t>(i), 0));
    zip_discard(z);
    return v;
}

inline std::string contenido_zip(const fs::path& ruta, const std::string& nombre) {
    int e = 0;
    zip_t* z = zip_open(ruta.c_str(), ZIP_RDONLY, &e);
    if (!z) return {};
    std::string r;
    if (zip_file_t* f = zip_fopen(z, nombre.c_str(), 0)) {
        char b[8192];
        zip_int64_t n;
        while ((n = zip_fread(f, b, sizeof(b))) > 0) r.append(b, static_cast<std::size_t>(n));
        zip_fclose(f);
    }
    zip_discard(z);
    return r;
}

class Base : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    std::unique_ptr<savevyr::Estado> estado;
    // The engine's neighbours: what the rules database and the emulator area would answer.
    std::shared_ptr<apoyo::ReglasFijas> reglas = std::make_shared<apoyo::ReglasFijas>();
    std::shared_ptr<apoyo::MovidosFijos> movidos = std::make_shared<apoyo::MovidosFijos>();
    fs::path raiz;
    fs::path partidas;

    void SetUp() override {
        fs::create_directories(*nucleo::carpeta_datos());
        estado = std::make_unique<savevyr::Estado>(savevyr::Estado::Vecinos{reglas, movidos});
        estado->aplicar_al_arrancar();
        raiz = fs::path(estado->ajustes().carpeta);
        partidas = maquina.ruta("C:\\Users\\jugador\\Saved Games\\Juego");
        fs::create_directories(partidas);
    }
    fs::path carpeta_juego(const std::string& nombre = "Juego") const { return raiz / nombre; }
};

}  // namespace copias_apoyo
