#pragma once
// A fixture machine for the game-level save operations: the engine's state, a library holding
// the game, a resolver context, and the game's save folder given to it as a folder of its own.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "apoyo/capacidades.hpp"
#include "apoyo/copia_ajena.hpp"
#include "apoyo/temporal.hpp"
#include "biblioteca/biblioteca.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/copias.hpp"
#include "savevyr/juego/juego.hpp"
#include "savevyr/seguro.hpp"
#include "savevyr/copias_apoyo.hpp"

namespace juego_apoyo {

namespace fs = std::filesystem;
using nucleo::Resultado;

inline std::string comparable(const fs::path& p) {
    std::string t = nucleo::texto::minusculas(p.string());
    std::replace(t.begin(), t.end(), '/', '\\');
    return t;
}

class JuegoPartidas : public ::testing::Test {
protected:
    prueba::Maquina maquina;
    std::shared_ptr<savevyr::Estado> estado;
    std::shared_ptr<biblioteca::Biblioteca> bib = std::make_shared<biblioteca::Biblioteca>();
    fs::path raiz;
    fs::path partidas;
    biblioteca::Juego juego;
    std::vector<std::string> en_marcha;
    bool emulador_abierto = false;
    std::vector<std::string> podadas;
    std::string ultima;
    savevyr::VecinosJuego vecinos;

    void SetUp() override {
        fs::create_directories(*nucleo::carpeta_datos());
        maquina.registro("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Personal",
                         maquina.ruta("C:\\Users\\jugador\\Documents").string());
        estado = std::make_shared<savevyr::Estado>(apoyo::vecinos_savevyr());
        estado->aplicar_al_arrancar();
        raiz = fs::path(estado->ajustes().carpeta);
        partidas = maquina.ruta("C:\\Users\\jugador\\Saved Games\\Juego");
        fs::create_directories(partidas);
        juego.id = "steam:1";
        juego.tienda = biblioteca::Tienda::steam;
        juego.id_tienda = "1";
        juego.nombre = "Juego";
        bib->reemplazar({juego});
        anadir_manual(partidas);
        vecinos.biblioteca = bib;
        vecinos.estado = estado;
        vecinos.contexto = std::make_shared<savevyr::bd::Contexto>(estado, bib);
        vecinos.juegos_en_marcha = [this] { return en_marcha; };
        vecinos.emulador_abierto = [this](const biblioteca::Juego&) { return emulador_abierto; };
        vecinos.podar_copias = [this](const biblioteca::Juego&, const std::string& c) { podadas.push_back(c); };
    }
    savevyr::VecinosJuego& v() { return vecinos; }

    void anadir_manual(const fs::path& carpeta) {
        EXPECT_TRUE(estado->cambiar_ajustes([&](savevyr::Ajustes& a) { a.manuales[juego.id].push_back(carpeta.string()); }).ok());
    }
    fs::path carpeta_juego() const { return raiz / "Juego"; }
    savevyr::seguro::Raices raices() {
        savevyr::seguro::Raices r;
        savevyr::seguro::anadir_raiz(r, partidas.string());
        return r;
    }
    // A copy of the save folder as the engine makes one; its file name.
    std::string copiar() {
        auto r = savevyr::copias::crear_copia(*estado, raiz, "Juego", juego.id, {partidas.string()},
                                              savevyr::MotivoCopia::manual, {});
        EXPECT_TRUE(r.ok()) << r.mensaje();
        return r.ok() ? r->archivo : std::string();
    }
    std::size_t copias_de_seguridad() const {
        std::size_t n = 0;
        for (const auto& c : apoyo::entradas(carpeta_juego()))
            if (c.find("antes de restaurar") != std::string::npos) ++n;
        return n;
    }
    // A copy made elsewhere: entries and index as given, signed with another key.
    fs::path ajena(const std::string& nombre, const std::vector<std::pair<std::string, std::string>>& entradas,
                   const std::vector<savevyr::Parte>& partes, std::optional<std::uint64_t> omitidos = 0) {
        savevyr::Indice i;
        i.id = juego.id;
        i.partes = partes;
        i.omitidos = omitidos;
        i.firma = std::string(64, '0');
        fs::path p = carpeta_juego() / nombre;
        apoyo::escribir_copia_ajena(p, entradas, nucleo::json::escribir(Json(i)));
        return p;
    }
    // The learned record says these games were all seen writing the folder.
    void aprendido_con_duenos(const fs::path& carpeta, const std::vector<std::string>& ids) {
        auto g = vecinos.contexto->bloquear_aprendido();
        g.datos.duenos[nucleo::texto::minusculas(carpeta.string())] = ids;
    }
};

}  // namespace juego_apoyo
