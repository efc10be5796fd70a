#include "graficos/graficos_editar.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "biblioteca/biblioteca.hpp"
#include "graficos/capacidades.hpp"
#include "graficos/primitivas.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/rutas.hpp"
#include "puente/conexiones.hpp"
#include "puente/despachador.hpp"
#include "savevyr/carpetas.hpp"

namespace graficos_editar {

std::optional<graficos::AjustesGraficos> ajustes_actuales(graficos::LugaresJuego& lugares, const biblioteca::Juego& juego) {
    const auto ubicaciones = lugares.ubicaciones(juego);
    auto archivos = lugares.archivos_config(juego);
    std::sort(archivos.begin(), archivos.end());
    auto claves = lugares.claves_registro(juego);
    std::sort(claves.begin(), claves.end());
    claves.erase(std::unique(claves.begin(), claves.end()), claves.end());
    if (auto r = graficos::leer_engine_ini(archivos, claves)) return r;
    std::optional<std::string> id_steam;
    if (juego.tienda == biblioteca::Tienda::steam) id_steam = juego.id_tienda;
    std::optional<std::filesystem::path> carpeta;
    if (juego.carpeta)
        if (auto local = plataforma::ruta_local(*juego.carpeta)) carpeta = *local;
    return graficos::leer_ajustes(juego.nombre, carpeta, ubicaciones, id_steam);
}

nucleo::Resultado<std::string> bytes_a_texto(std::filesystem::path ruta) {
    auto bytes = leer_bytes(ruta);
    if (!bytes) return bytes.error();
    if (!nucleo::utf8::es_valido(*bytes)) return nucleo::fallo("invalid data: not UTF-8");
    return std::move(*bytes);
}

void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v) {
    if (!v.biblioteca) throw std::logic_error("graficos receives no library");
    if (!v.equipo) throw std::logic_error("graficos receives no machine");
    auto lugares = c.anotar("graficos", "lugares_juego", v.lugares);
    // The catalogues' machine; the commands that offer the catalogue take it from here.
    c.anotar("graficos", "equipo", v.equipo);
    auto biblioteca = v.biblioteca;
    d.asincrono("graficos_juego", [biblioteca, lugares](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        // The library lock is held only while the record is copied; the files are read without it.
        auto juego = savevyr::juego_de_biblioteca(*biblioteca, *id);
        if (!juego) return juego.error();
        auto r = ajustes_actuales(*lugares, *juego);
        if (!r) return Json(nullptr);
        return Json(*r);
    });
}

}  // namespace graficos_editar
