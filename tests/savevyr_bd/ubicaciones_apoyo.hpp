/*
 * Builds one throwaway machine per test, then turns what the resolver finds into short text lines
 * that a test can compare. The constructor wires the state, the library, the emulators and the
 * rules tables into one context, and the fixture keeps those same objects as fields, so a change a
 * test makes through a field is made on what the context was given. A test lays out its files by
 * Windows path, loads rules if it needs them, builds a game and resolves it. Resolving comes last,
 * because it works on what has been laid out by then.
 */
#pragma once
// A fixture machine for the save-location sources: the engine's state over the machine's data
// folder, a library, a resolver context, a real rules database file, and small helpers to lay
// out folders and files by their Windows names.
#include <memory>
#include <string>

#include "apoyo/emuladores_bd.hpp"
#include "apoyo/capacidades.hpp"
#include "apoyo/steam_proton.hpp"
#include "apoyo_bd.hpp"
#include "biblioteca/biblioteca.hpp"
#include "nucleo/datos.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/base.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/reglas.hpp"
#include "savevyr/bd/resolver.hpp"

namespace prueba_ubicaciones {

namespace fs = std::filesystem;
namespace bd = savevyr::bd;

inline constexpr const char* kEsquema = apoyo::kEsquemaReglas;

class Ubicaciones : public prueba_bd::MaquinaBd {
protected:
    // The data folder and the registered documents folder are in place before the state starts, so
    // its start already meets a complete machine. The emulators have a default initialiser, which
    // runs before this body, so they can be handed to the context here.
    Ubicaciones() {
        fs::create_directories(datos());
        maquina.registro("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Personal",
                         maquina.ruta("C:\\Users\\jugador\\Documents").string());
        estado = std::make_shared<savevyr::Estado>(apoyo::vecinos_savevyr());
        estado->aplicar_al_arrancar();
        biblioteca = std::make_shared<biblioteca::Biblioteca>();
        contexto = std::make_unique<bd::Contexto>(estado, biblioteca, emuladores, tablas);
    }

    // A real rules database in the data folder, loaded into the tables.
    void reglas(const std::string& sql) {
        // The schema goes in front of the given SQL, so a test passes rows alone. Loading fills
        // the tables the context was built with, which is why this works after construction.
        prueba_bd::crear_bd(datos() / savevyr::bd_vornelle::kArchivoBd, std::string(kEsquema) + sql);
        savevyr::bd_vornelle::cargar_reglas(*tablas, datos());
    }
    fs::path ruta(const std::string& windows) const { return maquina.ruta(windows); }
    fs::path carpeta(const std::string& windows) const {
        auto p = maquina.ruta(windows);
        fs::create_directories(p);
        return p;
    }
    fs::path archivo(const std::string& windows, const std::string& contenido = "x") const {
        auto p = maquina.ruta(windows);
        fs::create_directories(p.parent_path());
        apoyo::escribir(p, contenido);
        return p;
    }
    // The id is split at its first colon: "steam:12" gives the shop named "steam" and the shop id
    // "12". Without a colon the whole id is taken as the shop name and the shop id stays empty.
    static biblioteca::Juego juego(std::string id, std::string nombre, std::optional<std::string> carpeta = {}) {
        biblioteca::Juego j;
        j.id = std::move(id);
        j.nombre = std::move(nombre);
        auto dos = j.id.find(':');
        j.tienda = biblioteca::tienda_de_nombre(j.id.substr(0, dos));
        j.id_tienda = dos == std::string::npos ? "" : j.id.substr(dos + 1);
        j.carpeta = std::move(carpeta);
        return j;
    }
    // "tipo ruta" lines, paths written as Windows text when they lie on a drive.
    std::vector<std::string> resolver(const biblioteca::Juego& j) {
        return como_texto(bd::resolver_ubicaciones(*contexto, j));
    }
    // The order of the list is kept, so a comparison also checks the order of the locations.
    std::vector<std::string> como_texto(const std::vector<bd::UbicacionResuelta>& l) const {
        std::vector<std::string> r;
        for (const auto& u : l) r.push_back(std::string(bd::texto_tipo(u.tipo)) + " " + windows(u.ruta));
        return r;
    }
    // Registry paths pass unchanged. Under the folder that stands for drive C, a rest of
    // "/Users/jugador" becomes "C:\Users\jugador"; a path elsewhere, such as on drive D, comes
    // back as the host writes it.
    std::string windows(const std::string& ruta) const {
        if (ruta.rfind("HKCU\\", 0) == 0) return ruta;
        const std::string raiz = maquina.unidad('C').string();
        if (ruta.rfind(raiz, 0) == 0) {
            std::string resto = ruta.substr(raiz.size());
            std::replace(resto.begin(), resto.end(), '/', '\\');
            return "C:" + resto;
        }
        return ruta;
    }

    std::shared_ptr<savevyr::Estado> estado;
    std::shared_ptr<biblioteca::Biblioteca> biblioteca;
    std::shared_ptr<apoyo::EmuladoresFijos> emuladores = std::make_shared<apoyo::EmuladoresFijos>();
    std::unique_ptr<bd::Contexto> contexto;
};

}  // namespace prueba_ubicaciones
