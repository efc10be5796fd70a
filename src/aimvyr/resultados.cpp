/*
 * Keeps the finished runs, the deleted dates and the page settings as three JSON files in the data
 * folder. The run list is cached in Estado and loaded on first use; saving, deleting and merging
 * hold its guard, build a new list, write the file and replace the cache only once the write has
 * succeeded. The settings have no cache here: each change reads the file, alters one field and
 * writes it back under the file's own lock.
 */
#include "aimvyr/resultados.hpp"

#include <algorithm>
#include <array>
#include <mutex>

#include "configuracion/copia.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "supabase/supabase.hpp"

namespace aimvyr {

namespace {

namespace json = nucleo::json;

constexpr const char* kArchivo = "aimvyr.json";
constexpr const char* kArchivoBorradas = "aimvyr_borradas.json";
constexpr const char* kArchivoAjustes = "aimvyr_ajustes.json";

// A whole number of 0 or more: what identifies a run.
std::optional<std::uint64_t> fecha_de(const Json& v) {
    // The JSON value may hold the same whole number as signed or unsigned, so both are tried: a
    // signed 5 gives 5, while -1, 5.0 and the text "5" give nothing.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
    return std::nullopt;
}

bool partida_valida(const Json& r) {
    if (!r.is_object()) return false;
    auto modo = r.find("modo");
    auto fecha = r.find("fecha");
    auto partes = r.find("partes");
    if (modo == r.end() || !modo->is_string()) return false;
    if (fecha == r.end() || !fecha_de(*fecha)) return false;
    if (partes == r.end() || !partes->is_array()) return false;
    // Measured last, so only a well-formed record is serialised; extra fields count towards the
    // limit too.
    return json::escribir(r).size() <= kMaxPartida;
}

// The deleted list keeps each date once, oldest first; a failed write is not the user's concern
// (the run is gone from the list all the same).
void recordar_borrada(std::uint64_t fecha) {
    auto ruta = nucleo::ruta_datos(kArchivoBorradas);
    if (!ruta) return;
    // Reading, checking and writing happen under one lock, so two deletions cannot overwrite each
    // other's date.
    std::lock_guard bloqueo(nucleo::cerrojo_archivo(*ruta));
    auto lista = configuracion::leer_aimvyr_borradas();
    if (std::find(lista.begin(), lista.end(), fecha) != lista.end()) return;
    lista.push_back(fecha);
    // With 6000 dates stored, one more makes 6001 and the first, oldest one is dropped.
    if (lista.size() > kMaxBorradas) lista.erase(lista.begin(), lista.end() - static_cast<std::ptrdiff_t>(kMaxBorradas));
    (void)nucleo::escribir_atomico(*ruta, json::escribir(Json(lista)));
}

nucleo::Fallo fallo_de(std::string_view texto) { return nucleo::fallo_traducible(std::string(texto), {}); }

}  // namespace

std::optional<fs::path> ruta_datos() { return nucleo::ruta_datos(kArchivo); }
std::optional<fs::path> ruta_ajustes() { return nucleo::ruta_datos(kArchivoAjustes); }

Json datos_de_json(const fs::path& ruta) {
    Json lista = Json::array();
    static constexpr std::array<json::TopeLista, 1> topes{{{"", kMaxPartidas}}};
    nucleo::cargar(
        ruta,
        [&](Json& j) -> nucleo::Resultado<void> {
            if (!j.is_array()) return nucleo::fallo("no es una lista");
            lista = std::move(j);
            return nucleo::hecho();
        },
        nucleo::SiDanado::apartar, topes);
    return lista;
}

Guardia bloquear_datos(Estado& e) { return e.datos.bloquear(); }

const Json& lista_cargada(Guardia& g) {
    // An empty optional means not loaded yet, which differs from a loaded empty list. Without a
    // data folder the empty list is cached too, so the next call does not look again. The
    // reference returned is valid only while the guard is held.
    if (!g->has_value()) {
        auto ruta = ruta_datos();
        *g = ruta ? datos_de_json(*ruta) : Json::array();
    }
    return **g;
}

nucleo::Resultado<void> guardar_datos(const Json& lista) {
    auto ruta = ruta_datos();
    if (!ruta) return fallo_de("sin carpeta de datos");
    if (!nucleo::escribir_atomico(*ruta, json::escribir(lista))) return fallo_de("no se pudo guardar");
    return nucleo::hecho();
}

Json leer_datos(Estado& e) {
    auto g = bloquear_datos(e);
    return lista_cargada(g);
}

nucleo::Resultado<Json> guardar_partida(Estado& e, Json resultado, bool* con_ticket) {
    if (con_ticket) *con_ticket = false;
    if (!partida_valida(resultado)) return fallo_de("resultado no válido");
    json::quitar_clave(resultado, supabase::kAimvyrEnviada);
    if (auto t = resultado.find("ticket"); t != resultado.end() && t->is_string()) {
        if (con_ticket) *con_ticket = true;
        // An ill-formed ticket becomes null while the key and the run stay; con_ticket is already
        // true by then, so the caller can tell a dropped ticket from none.
        if (!supabase::ticket_valido(t->get_ref<const std::string&>())) *t = nullptr;
    }
    auto g = bloquear_datos(e);
    // Work goes on a copy so that a failed write leaves the cached list as it was.
    Json copia = lista_cargada(g);
    copia.push_back(std::move(resultado));
    if (copia.size() > kMaxPartidas) copia.erase(copia.begin(), copia.end() - static_cast<std::ptrdiff_t>(kMaxPartidas));
    if (auto r = guardar_datos(copia); !r) return r.error();
    *g = copia;
    return copia;
}

// Rewrites the list even when no run matches. The date is remembered before the write and under
// the list's guard, so the lock of the deleted dates is taken second.
nucleo::Resultado<Json> borrar_partida(Estado& e, std::int64_t fecha) {
    auto g = bloquear_datos(e);
    Json copia = lista_cargada(g);
    // A negative date names no run; it is not remembered either (the list holds none).
    if (fecha >= 0) recordar_borrada(static_cast<std::uint64_t>(fecha));
    Json quedan = Json::array();
    for (auto& r : copia) {
        auto f = r.is_object() && r.contains("fecha") ? fecha_de(r["fecha"]) : std::nullopt;
        if (f && fecha >= 0 && *f == static_cast<std::uint64_t>(fecha)) continue;
        quedan.push_back(std::move(r));
    }
    if (auto r = guardar_datos(quedan); !r) return r.error();
    *g = quedan;
    return quedan;
}

void juntar_datos(Estado& e, const std::function<std::optional<Json>(const Json& local)>& fusion) {
    auto g = bloquear_datos(e);
    const Json& local = lista_cargada(g);
    auto nueva = fusion(local);
    // local points into the cache, so the comparison has to come before the move below replaces
    // it.
    if (!nueva || !nueva->is_array() || json::equivalentes(*nueva, local)) return;
    if (guardar_datos(*nueva)) *g = std::move(*nueva);
}

// ---- the page settings ----

namespace {

// Accepts an object or the positional pair [compartir, interfaz]: [false, {}] gives the same
// settings as naming both keys. A null compartir stays unset, but one of another type fails the
// whole file.
nucleo::Resultado<AjustesHall> ajustes_de(const Json& j) {
    AjustesHall a;
    const Json* compartir = nullptr;
    const Json* interfaz = nullptr;
    if (j.is_object()) {
        if (auto it = j.find("compartir"); it != j.end()) compartir = &*it;
        if (auto it = j.find("interfaz"); it != j.end()) interfaz = &*it;
    } else if (j.is_array() && j.size() == 2) {
        compartir = &j[0];
        interfaz = &j[1];
    } else {
        return nucleo::fallo("no es un objeto de ajustes");
    }
    if (compartir && !compartir->is_null()) {
        if (!compartir->is_boolean()) return nucleo::fallo("compartir no es un booleano");
        a.compartir = compartir->get<bool>();
    }
    if (interfaz) a.interfaz = *interfaz;
    return a;
}

[[nodiscard]] bool escribir_ajustes_en(const fs::path& ruta, const AjustesHall& a) {
    return static_cast<bool>(nucleo::escribir_atomico(ruta, escribir_ajustes(a)));
}

}  // namespace

AjustesHall leer_ajustes() {
    auto ruta = ruta_ajustes();
    if (!ruta) return {};
    return nucleo::cargar_con<AjustesHall>(*ruta, ajustes_de, nucleo::SiDanado::apartar).valor;
}

std::string escribir_ajustes(const AjustesHall& a) {
    Json j = Json::object();
    // compartir is written even when unset, as null, which ajustes_de reads back as unset;
    // interfaz is left out instead.
    j["compartir"] = a.compartir ? Json(*a.compartir) : Json(nullptr);
    if (a.interfaz) j["interfaz"] = *a.interfaz;
    return json::escribir(j, json::Formato::bonito);
}

void cambiar_compartir(Estado&, bool si) {
    auto ruta = ruta_ajustes();
    if (!ruta) return;
    // The file's own lock: an imported settings copy merges this file under it too.
    std::lock_guard bloqueo(nucleo::cerrojo_archivo(*ruta));
    // Reading inside the lock keeps an interfaz saved by another thread from being overwritten
    // with an older one.
    auto a = leer_ajustes();
    a.compartir = si;
    (void)escribir_ajustes_en(*ruta, a);
}

nucleo::Resultado<void> guardar_interfaz(Estado&, const Json& ajustes) {
    // The limit is on the compact text, while the file is written indented and can be larger.
    if (!ajustes.is_object() || json::escribir(ajustes).size() > kMaxAjustes) return fallo_de("ajustes no válidos");
    auto ruta = ruta_ajustes();
    if (!ruta) return fallo_de("sin carpeta de datos");
    std::lock_guard bloqueo(nucleo::cerrojo_archivo(*ruta));
    auto a = leer_ajustes();
    a.interfaz = ajustes;
    if (!escribir_ajustes_en(*ruta, a)) return fallo_de("no se pudo guardar");
    return nucleo::hecho();
}

}  // namespace aimvyr
