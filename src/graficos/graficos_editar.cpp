/*
 * Finds the graphics settings of a library game, lists what can be edited, and saves changes or
 * restores the kept copy. Reading and saving both start at ajustes_actuales, so they work on the
 * settings found by one search order. An answer joins the record, its editable list and the state
 * of the copy, either as a Json tree or directly as text, and the two forms have to match. One
 * Lecturas serves each answer, so the list is built from the bytes the record came from; after a
 * save a new one is used, so the answer shows what is now on disk. conectar checks its neighbours
 * and registers the commands that run all this.
 */
#include "graficos/graficos_editar.hpp"

#include <algorithm>
#include <chrono>
#include <map>
#include <fstream>
#include <stdexcept>

#include "biblioteca/biblioteca.hpp"
#include "graficos/aplicar.hpp"
#include "graficos/capacidades.hpp"
#include "graficos/catalogo.hpp"
#include "graficos/graficos_perfiles.hpp"
#include "graficos/primitivas.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/json_texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/rutas.hpp"
#include "puente/conexiones.hpp"
#include "puente/despachador.hpp"
#include "savevyr/carpetas.hpp"
#include "tiendas/prefijos.hpp"

namespace graficos_editar {

// Tries the game's listed configuration files and registry keys first, and searches by engine only
// if they give no record. `lecturas` may be null, in which case nothing is kept for later steps.
std::optional<graficos::AjustesGraficos> ajustes_actuales(graficos::LugaresJuego& lugares, const biblioteca::Juego& juego,
                                                          graficos::Lecturas* lecturas) {
    const auto ubicaciones = lugares.ubicaciones(juego);
    auto archivos = lugares.archivos_config(juego);
    // The first record found wins, so sorting keeps the result from depending on the order in
    // which the places were listed.
    std::sort(archivos.begin(), archivos.end());
    auto claves = lugares.claves_registro(juego);
    std::sort(claves.begin(), claves.end());
    // unique removes neighbours only, so it relies on the sort just above.
    claves.erase(std::unique(claves.begin(), claves.end()), claves.end());
    if (auto r = graficos::leer_engine_ini(archivos, claves, lecturas)) return r;
    std::optional<std::string> id_steam;
    // An id from another store must not be taken for a Steam app id, so it is passed on for Steam
    // games alone.
    if (juego.tienda == biblioteca::Tienda::steam) id_steam = juego.id_tienda;
    // Stays absent both when the game has no folder and when ruta_local gives no path for it; the
    // search then goes on with the other places.
    std::optional<std::filesystem::path> carpeta;
    if (juego.carpeta)
        if (auto local = plataforma::ruta_local(*juego.carpeta)) carpeta = *local;
    // A game run by Wine or Proton keeps its settings in its prefix's user folders.
    auto entorno = plataforma::entorno();
    // The current environment is the base from which the prefix's one is made. The result stays in
    // this variable because the call below takes it by reference.
    if (auto prefijo = tiendas::prefijos::prefijo_de_juego(juego)) entorno = plataforma::entorno_de_prefijo(*prefijo, entorno);
    return graficos::leer_ajustes(juego.nombre, carpeta, ubicaciones, id_steam, lecturas, *entorno);
}

// Treats a game without settings as an error with a message for the user, where opciones_del_juego
// returns an empty optional.
nucleo::Resultado<AjustesDelJuego> ajustes_graficos_del_juego(graficos::LugaresJuego& lugares, graficos::Equipo& equipo,
                                                              const biblioteca::Juego& juego) {
    graficos::Lecturas lecturas;
    auto a = ajustes_actuales(lugares, juego, &lecturas);
    if (!a) return nucleo::fallo(idioma::traducir("No se encuentran los ajustes del juego"));
    // Built before the record is moved into the result, as it reads both the record and the files
    // kept while finding it.
    auto opciones = opciones_editables(*a, equipo, &lecturas);
    return AjustesDelJuego{std::move(*a), std::move(opciones)};
}

std::optional<std::vector<AjusteEditable>> opciones_del_juego(graficos::LugaresJuego& lugares, graficos::Equipo& equipo,
                                                              const biblioteca::Juego& juego) {
    graficos::Lecturas lecturas;
    // Has to be set before the search, which consults it while reading; setting it afterwards
    // would save no work.
    lecturas.solo_valores = true;
    auto a = ajustes_actuales(lugares, juego, &lecturas);
    if (!a) return std::nullopt;
    // A named object, so that it lasts until the list has been built; an unnamed one would end
    // with its own statement.
    const SoloValores solo;
    return opciones_editables(*a, equipo, &lecturas);
}

// Refuses ill-formed UTF-8 instead of replacing it as leer_texto_bom does, so text that is
// returned holds the very bytes that leer_bytes gave.
nucleo::Resultado<std::string> bytes_a_texto(std::filesystem::path ruta) {
    auto bytes = leer_bytes(ruta);
    if (!bytes) return bytes.error();
    if (!nucleo::utf8::es_valido(*bytes)) return nucleo::fallo("invalid data: not UTF-8");
    return std::move(*bytes);
}

namespace {

// A copy can exist without a date, so the absence of `fecha` does not mean that there is no copy.
struct Copia {
    bool existe = false;
    // Whole seconds since 1970, rounded down; nothing before 1970 or when the time cannot be read.
    std::optional<std::int64_t> fecha;
};

// One look at the file system where two would do the same: each costs more than the rest of a
// small answer. A link counts as there; its time is its target's.
Copia mirar_copia(const std::filesystem::path& p) {
    Copia c;
    if (!plataforma::archivos::existe(p)) return c;
    c.existe = true;
    // Integer division drops the fraction: 1,999,999,999 ns gives 1 s. It rounds toward zero, so
    // without the check a time of -1 ns would become 0 and pass for 1970.
    if (auto v = plataforma::archivos::version(p); v && v->escrito_ns >= 0) c.fecha = v->escrito_ns / 1'000'000'000;
    return c;
}

// What both forms of the answer are made of, read once into `lecturas`, which must outlive it.
struct Vista {
    graficos::AjustesGraficos ajustes;
    // Left empty when `redengine` is set; one or the other supplies the list, not both.
    std::vector<AjusteEditable> opciones;
    // In place of the list, when its text is written straight from the parsed REDengine file.
    const graficos::DocumentoJson* redengine = nullptr;
    bool copia = false;
    std::optional<std::int64_t> copia_fecha;
};

// Has three outcomes: an error, success with an empty optional when the game has no settings, or a
// filled view. Callers have to test both layers before using it.
nucleo::Resultado<std::optional<Vista>> leer_vista(graficos::LugaresJuego& lugares, graficos::Equipo& equipo,
                                                   const biblioteca::Juego& juego, graficos::Lecturas& lecturas,
                                                   bool como_texto) {
    const auto carpeta = ruta_graficos_originales();
    // Checked before the search, so a missing folder for the copies fails the answer without
    // reading any game file.
    if (!carpeta) return carpeta.error();
    auto a = ajustes_actuales(lugares, juego, &lecturas);
    if (!a) return std::optional<Vista>();
    Vista v;
    // Only the text form can use the parsed document directly. The pointer leads into `lecturas`,
    // which is why the caller owns that store and keeps it until the text is written.
    if (como_texto) v.redengine = documento_redengine(*a, lecturas);
    if (!v.redengine) v.opciones = opciones_editables(*a, equipo, &lecturas);
    // The copy's name is derived from the record's origin, so this must come before the record is
    // moved into the view.
    const auto copia = mirar_copia(*carpeta / nombre_copia(a->origen));
    v.copia = copia.existe;
    v.copia_fecha = copia.fecha;
    v.ajustes = std::move(*a);
    return std::optional<Vista>(std::move(v));
}

// Looks for the settings again instead of relying on an earlier answer, then either restores or
// applies changes. When restoring, `cambios` is ignored.
nucleo::Resultado<std::string> tarea_guardar_graficos(graficos::Estado& estado, graficos::LugaresJuego& lugares,
                                                      graficos::Equipo& equipo,
                                                      const biblioteca::Juego& juego, const Cambios& cambios,
                                                      bool restaurar) {
    const auto a = ajustes_actuales(lugares, juego);
    if (!a) return nucleo::fallo(idioma::traducir("No se encuentran los ajustes del juego"));
    const auto carpeta = ruta_graficos_originales();
    if (!carpeta) return carpeta.error();
    // Stays empty after a restore, so that answer has no "no_cambiados" key.
    std::vector<std::string> no_cambiados;
    if (restaurar) {
        if (auto r = restaurar_copia(estado, *a, *carpeta); !r) return r.error();
    } else {
        auto r = aplicar_cambios(estado, *a, cambios, *carpeta, equipo);
        // An error ends the task here, without building an answer from the files.
        if (!r) return r.error();
        no_cambiados = std::move(*r);
    }
    // Reads everything again with a store of its own. Reusing texts read before the write would
    // report the old values.
    return texto_ajustes_graficos(lugares, equipo, juego, no_cambiados);
}

}  // namespace

// The tree form of the answer. It asks leer_vista for the full list, since a tree cannot take the
// text written straight from a REDengine document.
nucleo::Resultado<Json> vista_ajustes_graficos(graficos::LugaresJuego& lugares, graficos::Equipo& equipo,
                                              const biblioteca::Juego& juego, const std::vector<std::string>& no_cambiados) {
    graficos::Lecturas lecturas;
    auto v = leer_vista(lugares, equipo, juego, lecturas, false);
    if (!v) return v.error();
    // No settings is a valid answer, null, and not an error.
    if (!*v) return Json(nullptr);
    Json r = Json::object();
    // Room for the four fixed keys and the optional "no_cambiados".
    r.get_ref<Json::object_t&>().reserve(5);
    r["graficos"] = Json((*v)->ajustes);
    r["ajustes"] = Json((*v)->opciones);
    r["copia"] = (*v)->copia;
    // The key is present even without a date, as null, so a reader need not tell a missing key
    // from an unknown time.
    r["copia_fecha"] = (*v)->copia_fecha ? Json(*(*v)->copia_fecha) : Json(nullptr);
    if (!no_cambiados.empty()) r["no_cambiados"] = no_cambiados;
    return r;
}

// Writes the same keys in the same order as vista_ajustes_graficos without building a tree. A key
// changed in one has to change in the other.
nucleo::Resultado<std::string> texto_ajustes_graficos(graficos::LugaresJuego& lugares, graficos::Equipo& equipo,
                                                      const biblioteca::Juego& juego,
                                                      const std::vector<std::string>& no_cambiados) {
    // Declared before the view and alive until the return, because the view may point to a
    // document kept in it.
    graficos::Lecturas lecturas;
    auto v = leer_vista(lugares, equipo, juego, lecturas, true);
    if (!v) return v.error();
    // The JSON word null as text, matching the null that the tree form returns.
    if (!*v) return std::string("null");
    const auto& vista = **v;
    std::string out;
    // Near the written size: a generous guess would only grow the heap that is then handed back.
    out.reserve(1024 + vista.opciones.size() * 200);
    out += "{\"graficos\":";
    graficos::anadir_json(out, vista.ajustes);
    out += ",\"ajustes\":[";
    // With a REDengine document the options are empty, so the loop below adds nothing and the
    // array has a single writer. Otherwise this is skipped and the loop fills it.
    if (vista.redengine) anadir_json_redengine(out, *vista.redengine, maquina_de(equipo));
    for (std::size_t i = 0; i < vista.opciones.size(); ++i) {
        if (i) out += ',';
        anadir_json(out, vista.opciones[i]);
    }
    out += "],\"copia\":";
    out += vista.copia ? "true" : "false";
    out += ",\"copia_fecha\":";
    out += vista.copia_fecha ? std::to_string(*vista.copia_fecha) : std::string("null");
    // Left out when empty, as in the tree form.
    if (!no_cambiados.empty()) {
        out += ",\"no_cambiados\":[";
        for (std::size_t i = 0; i < no_cambiados.size(); ++i) {
            if (i) out += ',';
            nucleo::json::anadir_texto(out, no_cambiados[i]);
        }
        out += ']';
    }
    out += '}';
    return out;
}

// All the checks come before the first registration, so a missing neighbour throws without leaving
// some commands connected and others not.
void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v) {
    if (!v.biblioteca) throw std::logic_error("graficos receives no library");
    if (!v.equipo) throw std::logic_error("graficos receives no machine");
    if (!v.en_ejecucion) throw std::logic_error("graficos receives no running-game check");
    if (!v.estado) throw std::logic_error("graficos receives no state");
    // From here on the values returned by anotar are used in place of those in `v`, also for the
    // profile commands, so that they all share the noted connections.
    auto lugares = c.anotar("graficos", "lugares_juego", v.lugares);
    auto equipo = c.anotar("graficos", "equipo", v.equipo);
    auto en_ejecucion = c.anotar("graficos", "juego_en_ejecucion", v.en_ejecucion);
    auto biblioteca = v.biblioteca;
    auto estado = v.estado;
    graficos_perfiles::registrar_comandos(d, Vecinos{biblioteca, lugares, equipo, en_ejecucion, estado});
    // Gives the record alone, without the editable list or the copy's state. The lambdas hold
    // their own copies of the pointers, since `v` ends when conectar returns and the commands run
    // later.
    d.asincrono("graficos_juego", [biblioteca, lugares](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        // The library lock is held only while the record is copied; the files are read without it.
        auto juego = savevyr::juego_de_biblioteca(*biblioteca, *id);
        if (!juego) return juego.error();
        auto r = ajustes_actuales(*lugares, *juego);
        // A game without settings answers null; errors are kept for a bad argument or a game that
        // cannot be obtained.
        if (!r) return Json(nullptr);
        return Json(*r);
    });
    d.asincrono("graficos_ajustes", [biblioteca, lugares, equipo](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto juego = savevyr::juego_de_biblioteca(*biblioteca, *id);
        if (!juego) return juego.error();
        auto texto = texto_ajustes_graficos(*lugares, *equipo, *juego, {});
        if (!texto) return texto.error();
        // The text is already complete JSON and is handed over as it stands, sparing a parse into
        // a tree. The null returned after it fills the handler's result type.
        ll.responder_escrito(std::move(*texto));
        return Json(nullptr);
    });
    d.asincrono("graficos_guardar",
                [biblioteca, lugares, equipo, en_ejecucion, estado](puente::Llamada& ll) -> nucleo::Resultado<Json> {
                    auto id = ll.argumento<std::string>("id");
                    if (!id) return id.error();
                    // Asked for even when restoring, although it is not used then; `restaurar` may
                    // be absent and counts as false.
                    auto cambios = ll.argumento<std::map<std::string, std::string>>("cambios");
                    if (!cambios) return cambios.error();
                    auto restaurar = ll.opcional<bool>("restaurar");
                    if (!restaurar) return restaurar.error();
                    auto juego = savevyr::juego_de_biblioteca(*biblioteca, *id);
                    if (!juego) return juego.error();
                    // Checked once, before anything is read: a game started meanwhile is not seen.
                    auto abierto = en_ejecucion->juego_en_ejecucion(juego->id);
                    // A check that fails stops the save. Not knowing whether the game is open is
                    // not taken as its being closed.
                    if (!abierto) return abierto.error();
                    if (*abierto)
                        return nucleo::fallo(
                            idioma::traducir("Cierra el juego para cambiar sus ajustes (si no, los sobrescribiría al salir)"));
                    auto texto = tarea_guardar_graficos(*estado, *lugares, *equipo, *juego, *cambios, restaurar->value_or(false));
                    if (!texto) return texto.error();
                    ll.responder_escrito(std::move(*texto));
                    return Json(nullptr);
                });
}

}  // namespace graficos_editar
