/*
 * Keeps the settings record in a cache inside the area's state and mirrors it to disk as JSON.
 * Reads, replacements and changes go through `cargado` and `escribir` under the cache's lock, and
 * both writing functions then drop the last emulator search. The field tables drive reading and
 * writing alike, so a new setting needs its row there.
 */
#include "emuvyr/ajustes.hpp"

#include <array>
#include <mutex>
#include <system_error>

#include "emuvyr/emuladores.hpp"
#include "emuvyr/estado_area.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"

namespace emuvyr {

namespace {

using nucleo::json::campo;
using nucleo::json::requerido;

constexpr std::array kCamposAuto{
    campo<&Auto::cada>("cada", requerido),
    campo<&Auto::maximo>("maximo", requerido),
};

}  // namespace

void to_json(Json& j, const Auto& a) { nucleo::json::escribir_campos(j, a, kCamposAuto); }

void from_json(const Json& j, Auto& a) { nucleo::json::leer_campos(j, a, kCamposAuto); }

namespace {

constexpr std::array kCamposAjustes{
    campo<&Ajustes::carpetas>("carpetas"),
    campo<&Ajustes::emuladores>("emuladores"),
    campo<&Ajustes::aprendidos>("aprendidos"),
    campo<&Ajustes::elegidos>("elegidos"),
    campo<&Ajustes::auto_>("auto"),
    campo<&Ajustes::nucleos>("nucleos"),
};

}  // namespace

void to_json(Json& j, const Ajustes& a) { nucleo::json::escribir_campos(j, a, kCamposAjustes); }

void from_json(const Json& j, Ajustes& a) { nucleo::json::leer_campos(j, a, kCamposAjustes); }

namespace {

// With the lock held.
const Ajustes& cargado(CacheAjustes& c) {
    // Filled once: with no data folder the defaults are cached too, and the disk is not tried
    // again.
    if (!c.valor) {
        auto ruta = ruta_ajustes();
        c.valor = ruta ? nucleo::cargar_registro<Ajustes>(*ruta).valor : Ajustes{};
    }
    return *c.valor;
}

// With the lock held: the file, then the cache.
void escribir(CacheAjustes& c, const Ajustes& a) {
    if (auto ruta = ruta_ajustes()) {
        std::error_code ec;
        fs::create_directories(ruta->parent_path(), ec);
        if (auto r = nucleo::guardar_registro(*ruta, a); !r) nucleo::diag("emuvyr", "ajustes sin guardar: {}", r.mensaje());
    }
    c.valor = a;
}

}  // namespace

std::optional<fs::path> ruta_ajustes() { return nucleo::ruta_datos(kArchivoAjustes); }

Ajustes leer_ajustes(Estado& e) {
    auto& c = e.ajustes;
    std::lock_guard g(c.m);
    return cargado(c);
}

void guardar_ajustes(Estado& e, const Ajustes& a) {
    {
        auto& c = e.ajustes;
        std::lock_guard g(c.m);
        escribir(c, a);
    }
    // Called after the inner block has released the settings lock, so the search is never emptied
    // with that lock held.
    vaciar_busqueda(e);
}

Ajustes cambiar_ajustes(Estado& e, const std::function<void(Ajustes&)>& cambio) {
    Ajustes nuevo;
    {
        auto& c = e.ajustes;
        std::lock_guard g(c.m);
        nuevo = cargado(c);
        // `cambio` runs with the lock held, so it must not call the functions here that take it
        // again. It works on a copy: if it throws, cache and file stay as they were.
        cambio(nuevo);
        escribir(c, nuevo);
    }
    vaciar_busqueda(e);
    return nuevo;
}

}  // namespace emuvyr
