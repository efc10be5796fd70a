#include "graficos/graficos_editar.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "biblioteca/biblioteca.hpp"
#include "graficos/capacidades.hpp"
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
    std::error_code ec;
    const auto tamano = std::filesystem::file_size(ruta, ec);
    if (ec) return nucleo::fallo(ec.message());
    if (tamano > graficos::kTamanoMaximo) return nucleo::fallo("file too large");
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return nucleo::fallo("cannot open");
    std::string bytes(static_cast<std::size_t>(tamano) + 1, '\0');
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (f.bad()) return nucleo::fallo("read error");
    const auto leidos = static_cast<std::size_t>(f.gcount());
    if (leidos > tamano) return nucleo::fallo("file changed while read");
    bytes.resize(leidos);
    if (!nucleo::utf8::es_valido(bytes)) return nucleo::fallo("invalid data: not UTF-8");
    return bytes;
}

void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v) {
    if (!v.biblioteca) throw std::logic_error("graficos receives no library");
    auto lugares = c.anotar("graficos", "lugares_juego", v.lugares);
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
