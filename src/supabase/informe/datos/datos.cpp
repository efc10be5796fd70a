/*
 * Keeps the reports' state and the list of played sessions in one JSON file. Reading and writing
 * go through nucleo's record functions, with the conversions here giving the format. anotar_jugada
 * is the one operation that reads, changes and writes back, and it holds the file's lock
 * throughout.
 */
#include "supabase/informe/datos/datos.hpp"

#include <algorithm>
#include <mutex>

#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"

namespace informe {

void to_json(Json& j, const Jugada& d) {
    j = Json::object();
    j["id"] = d.id;
    j["nombre"] = d.nombre;
    j["fin"] = d.fin;
    j["segundos"] = d.segundos;
}

// Fills a local record first, so `d` is unchanged if a key is missing or a value does not fit.
void from_json(const Json& j, Jugada& d) {
    nucleo::json::exigir_claves(j, {"id", "nombre", "fin", "segundos"});
    Jugada r;
    nucleo::json::Lector{j}("id", r.id)("nombre", r.nombre)("fin", r.fin)("segundos", r.segundos).fin();
    d = std::move(r);
}

void to_json(Json& j, const Datos& d) {
    j = Json::object();
    j["partida"] = d.partida;
    j["semanal"] = d.semanal;
    j["ultimo_resumen"] = d.ultimo_resumen;
    j["jugadas"] = d.jugadas;
}

void from_json(const Json& j, Datos& d) {
    if (!j.is_object() && !j.is_array()) throw nucleo::json::ErrorJson("informe.json is not an object");
    Datos r;
    nucleo::json::Lector{j}("partida", r.partida)("semanal", r.semanal)("ultimo_resumen", r.ultimo_resumen)(
        "jugadas", r.jugadas)
        .fin();
    d = std::move(r);
}

std::optional<fs::path> ruta_informe() { return nucleo::ruta_datos(kArchivo); }

Datos leer_datos(const fs::path& ruta) { return nucleo::cargar_registro<Datos>(ruta).valor; }

// Without a data path the defaults are returned.
Datos leer_datos() {
    auto ruta = ruta_informe();
    return ruta ? leer_datos(*ruta) : Datos{};
}

std::string serializar_datos(const Datos& d) { return nucleo::json::escribir(Json(d)); }

nucleo::Resultado<void> escribir_datos(const fs::path& ruta, const Datos& d) {
    return nucleo::guardar_registro(ruta, d, nucleo::json::Formato::compacto);
}

// For callers that cannot act on a failed write: it is only logged. escribir_datos returns the
// error instead.
void guardar_datos(const fs::path& ruta, const Datos& d) {
    if (auto r = escribir_datos(ruta, d); !r) nucleo::diag("informe", "{}", r.mensaje());
}

void anotar_jugada(const fs::path& ruta, Jugada nueva) {
    // Taken before reading, or a session added by another holder between read and write would be
    // lost.
    std::lock_guard g(nucleo::cerrojo_archivo(ruta));
    Datos d = leer_datos(ruta);
    const std::string antes = serializar_datos(d);
    // Age is measured from the new session's end, not from the clock; a session exactly kVentana
    // older is kept.
    std::erase_if(d.jugadas, [&](const Jugada& j) { return j.fin + kVentana < nueva.fin; });
    d.jugadas.push_back(std::move(nueva));
    if (serializar_datos(d) != antes) guardar_datos(ruta, d);
}

}  // namespace informe
