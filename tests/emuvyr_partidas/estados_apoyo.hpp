/*
 * Builds a simulated machine for each test, with an emulator, a ROM and a library that holds one
 * game, and gives the tests short ways to place files on it. The helpers write settings, player
 * states and finished copy folders to disk, and the tests then call the store with the shared
 * state object and the game. Hand-made copies go through the store's own naming and record
 * functions, so they have the layout the store reads back. All paths derive from the machine's
 * drive C:, so the machine has to exist before the other members.
 */
#pragma once
// A fixture machine with a portable RetroArch on drive C:, one NES game of the library and the
// save engine's backups root: what the save-state store and the automatic states work on.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "apoyo/capacidades.hpp"
#include "apoyo/estado_emuvyr.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "emuvyr/ajustes.hpp"
#include "emuvyr/partidas/estados.hpp"
#include "nucleo/datos.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "savevyr/ajustes.hpp"

namespace prueba_estados {

namespace fs = std::filesystem;
namespace p = emuvyr::partidas;
using namespace std::chrono_literals;

// Reads in binary so that bytes compare exactly; a file that cannot be opened gives an empty
// string.
inline std::string leer(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Gives -1 when the details cannot be read, which keeps a missing file apart from a real time.
inline std::int64_t escrito_ns(const fs::path& ruta) {
    auto d = plataforma::archivos::detalles(ruta);
    return d ? d->escrito_ns : -1;
}

class ConEstados : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(*nucleo::carpeta_datos());
        e->savevyr = std::make_shared<savevyr::Estado>(apoyo::vecinos_savevyr());
        e->biblioteca = std::make_shared<biblioteca::Biblioteca>();
        apoyo::escribir(exe, "MZ");
        apoyo::escribir(rom, "NES\x1a");
        juego.id = "emuvyr:nes:0123456789ab";
        juego.tienda = biblioteca::Tienda::emuvyr;
        // The store id of an emulator game is the path of its ROM.
        juego.id_tienda = rom.string();
        juego.nombre = "Zelda: El juego";
        juego.instalado = true;
        juego.lanzador = biblioteca::Ejecutable{exe, exe.parent_path(), {}};
        e->biblioteca->reemplazar({juego});
    }
    void cfg(std::string_view texto) { apoyo::escribir(emu / "retroarch.cfg", texto); }
    fs::path carpeta() { return p::carpeta_estados(*e, juego); }
    fs::path estado(const std::string& nombre, std::string_view datos) {
        const fs::path r = emu / "states" / nombre;
        apoyo::escribir(r, datos);
        return r;
    }
    // A copy folder made by hand: its files and its record.
    void copia(const std::string& nombre, std::uint64_t fecha, const std::vector<std::pair<std::string, std::string>>& archivos) {
        std::vector<std::string> rutas;
        // Destinations are worked out from the full list at once, because a repeated file name
        // moves to a numbered subfolder, such as 2/zelda.state1.
        const auto destinos = [&] {
            std::vector<std::string> r;
            for (const auto& [ruta, datos] : archivos) r.push_back(ruta);
            return p::archivos_de_copia(carpeta() / nombre, r);
        }();
        for (std::size_t i = 0; i < archivos.size(); ++i) {
            apoyo::escribir(destinos[i], archivos[i].second);
            rutas.push_back(archivos[i].first);
        }
        // Paths are recorded in the order of the files: the record pairs with the copied files by
        // position.
        apoyo::escribir(carpeta() / nombre / p::kMetaEstado, p::escribir_meta({fecha, rutas}));
    }
    std::vector<std::string> nombres(const std::string& prefijo) {
        std::vector<std::string> r;
        std::error_code ec;
        // The error code makes a missing folder give an empty list instead of an exception.
        for (const auto& x : fs::directory_iterator(carpeta(), ec))
            if (x.path().filename().string().starts_with(prefijo)) r.push_back(x.path().filename().string());
        // Directory order is unspecified, so names are sorted as text; tests that index the result
        // rely on this.
        std::sort(r.begin(), r.end());
        return r;
    }

    // Declared first because the initializers of emu and rom call it, and members are built in
    // declaration order.
    plataforma::prueba::Maquina m;
    fs::path emu = m.unidad('C') / "Emus" / "RetroArch";
    fs::path exe = emu / "retroarch.exe";
    fs::path rom = m.unidad('C') / "Juegos" / "NES" / "Zelda.nes";
    biblioteca::Juego juego;
    std::shared_ptr<p::Estados> e = [] {
        auto x = std::make_shared<p::Estados>();
        x->emuvyr = apoyo::estado_emuvyr_compartido();
        return x;
    }();
};

}  // namespace prueba_estados
