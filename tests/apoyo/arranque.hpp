#pragma once
// What tests of the real start-up set up again and again: who answers each capability the areas
// were handed, and a game the player added to the library by hand.
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "app/aplicacion.hpp"
#include "biblioteca/biblioteca.hpp"
#include "plataforma/prueba/maquina.hpp"
#include "puente/conexiones.hpp"
#include "apoyo/rutas.hpp"

namespace apoyo {

// The application's connections by (needing area, capability).
inline std::map<std::pair<std::string, std::string>, puente::Conexion> conexiones_por_nombre(const app::Aplicacion& a) {
    std::map<std::pair<std::string, std::string>, puente::Conexion> r;
    for (const auto& c : a.conexiones().lista()) r[{c.area, c.capacidad}] = c;
    return r;
}

// The area answering `capacidad` for `area`: "sin construir" for a stand-in, "ninguno" when the
// area is not handed that capability.
inline std::string proveedor(const app::Aplicacion& a, const std::string& area, const std::string& capacidad) {
    for (const auto& c : a.conexiones().lista())
        if (c.area == area && c.capacidad == capacidad) return c.sin_construir ? "sin construir" : c.proveedor;
    return "ninguno";
}

// The folder of "Engranajes", a game installed by hand in C:\Juegos\Engranajes of the fixture
// machine, made empty. The application knows where it was installed from its own executable: the
// machine's process table names this test program as it.
inline std::filesystem::path carpeta_juego_a_mano(plataforma::prueba::Maquina& m) {
    m.procesos().fijar_actual(::getpid(), std::filesystem::path(apoyo::carpeta_binarios()) / "test_app");
    const auto carpeta = m.ruta("C:\\Juegos\\Engranajes");
    std::filesystem::create_directories(carpeta);
    return carpeta;
}

// The library's record of that game, installed in `carpeta`.
inline biblioteca::Juego juego_a_mano(const std::filesystem::path& carpeta) {
    biblioteca::Juego j;
    j.id = "manual:engranajes";
    j.tienda = biblioteca::Tienda::manual;
    j.id_tienda = "engranajes";
    j.nombre = "Engranajes";
    j.carpeta = carpeta.string();
    j.instalado = true;
    return j;
}

}  // namespace apoyo
