/*
 * Stores named sets of a game's graphics values in one JSON data file and puts them back through
 * the settings editor. Apart from the master switch, each command looks up the game, does its work
 * and answers with the same view of that game's presets. Saving turns the editable entries into a
 * map of keys and values; putting a preset in reduces a stored map to the values that differ.
 * Writers take the presets mutex, read the file, change it and write it whole before letting go,
 * while reads of the game's own settings stay outside that lock.
 */
#include "graficos/graficos_perfiles.hpp"

#include <algorithm>
#include <array>

#include "biblioteca/biblioteca.hpp"
#include "graficos/aplicar.hpp"
#include "graficos/capacidades.hpp"
#include "graficos/estado.hpp"
#include "graficos/graficos_editar.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "puente/despachador.hpp"
#include "savevyr/carpetas.hpp"

namespace graficos_perfiles {

namespace {

void exigir_objeto(const Json& j, const char* que) {
    if (!j.is_object()) throw nucleo::json::ErrorJson(std::string(que) + ": not an object");
}

using nucleo::json::campo;
using nucleo::json::requerido;

constexpr std::array kCamposPerfil{
    campo<&Perfil::nombre>("nombre", requerido),
    campo<&Perfil::fecha>("fecha", requerido),
    campo<&Perfil::valores>("valores", requerido),
};

constexpr std::array kCamposDeJuego{
    campo<&DeJuego::perfiles>("perfiles"),
    campo<&DeJuego::anterior>("anterior"),
};

constexpr std::array kCamposDatos{
    campo<&Datos::activo>("activo"),
    campo<&Datos::juegos>("juegos"),
};

}  // namespace

void to_json(Json& j, const Perfil& p) { nucleo::json::escribir_campos(j, p, kCamposPerfil); }

void from_json(const Json& j, Perfil& p) {
    exigir_objeto(j, "perfil");
    nucleo::json::leer_campos(j, p, kCamposPerfil);
}

void to_json(Json& j, const DeJuego& d) { nucleo::json::escribir_campos(j, d, kCamposDeJuego); }

void from_json(const Json& j, DeJuego& d) {
    exigir_objeto(j, "juego");
    nucleo::json::leer_campos(j, d, kCamposDeJuego);
}

void to_json(Json& j, const Datos& d) { nucleo::json::escribir_campos(j, d, kCamposDatos); }

void from_json(const Json& j, Datos& d) {
    exigir_objeto(j, "graficos_perfiles");
    nucleo::json::leer_campos(j, d, kCamposDatos);
}

std::optional<std::filesystem::path> ruta_perfiles() { return nucleo::ruta_datos("graficos_perfiles.json"); }

Datos leer_graficos_perfiles() {
    const auto ruta = ruta_perfiles();
    if (!ruta) return {};
    return nucleo::cargar_registro<Datos>(*ruta).valor;
}

void escribir(const Datos& d, std::string& buffer) {
    buffer += nucleo::json::escribir(Json(d), nucleo::json::Formato::compacto);
}

// Takes no lock itself: the caller must already hold the one from bloquear, taken before it read
// the data it now writes. ruta is tested first in the condition, so an absent path is not
// dereferenced.
nucleo::Resultado<void> guardar(const Datos& d) {
    const auto ruta = ruta_perfiles();
    std::string texto;
    escribir(d, texto);
    if (!ruta || !nucleo::escribir_atomico(*ruta, texto)) return nucleo::fallo(idioma::traducir("No se pudieron guardar los perfiles"));
    return nucleo::hecho();
}

// The result must be kept in a named variable, since a discarded lock is released at once. The
// mutex is not recursive, so nothing called while it is held may ask for it again;
// leer_graficos_perfiles and guardar do not.
std::unique_lock<std::mutex> bloquear(graficos::Estado& e) { return std::unique_lock<std::mutex>(e.perfiles); }

// Counts UTF-8 characters, not bytes: i moves past one whole character per turn, so forty ñ, 80
// bytes, are kept whole. A name of blanks comes back empty, which guardar_perfil refuses.
std::string nombre_limpio(std::string_view nombre) {
    const std::string_view t = nucleo::texto::recortar(nombre);
    std::size_t i = 0;
    for (std::size_t n = 0; n < kLargoNombre && i < t.size(); ++n) nucleo::utf8::siguiente(t, i);
    return std::string(t.substr(0, i));
}

Valores valores_de_opciones(const std::vector<graficos_editar::AjusteEditable>& opciones) {
    Valores r;
    for (const auto& o : opciones) {
        // An entry with no value whose key starts with @ is left out, so putting the preset in
        // later cannot ask for an empty value there. Other keys are recorded even when empty.
        if (o.clave.starts_with('@') && o.valor.empty()) continue;
        r.emplace(o.clave, o.valor);
    }
    return r;
}

// Saved a=1, b=2, c=3 against entries a=1, b=5 gives b=2 alone: a already matches and c is no
// longer offered. Values are compared as text, so 1 and 1.0 count as different.
Valores cambios_para(const Valores& guardados, const std::vector<graficos_editar::AjusteEditable>& opciones) {
    Valores r;
    for (const auto& guardado : guardados) {
        const auto o = std::find_if(opciones.begin(), opciones.end(), [&](const auto& x) { return x.clave == guardado.first; });
        if (o != opciones.end() && o->valor != guardado.second) r.insert(guardado);
    }
    return r;
}

std::optional<std::string> puesto(const DeJuego& d, const std::vector<graficos_editar::AjusteEditable>& opciones) {
    if (opciones.empty()) return std::nullopt;
    for (const auto& p : d.perfiles) {
        // cambios_para is also empty when the game offers none of the preset's keys, so one shared
        // key is needed before an empty difference means that the preset is in place.
        const bool alguna = std::any_of(p.valores.begin(), p.valores.end(), [&](const auto& v) {
            return std::any_of(opciones.begin(), opciones.end(), [&](const auto& o) { return o.clave == v.first; });
        });
        if (alguna && cambios_para(p.valores, opciones).empty()) return p.nombre;
    }
    return std::nullopt;
}

Json vista(const std::string& id, const std::vector<graficos_editar::AjusteEditable>& opciones) {
    const Datos datos = leer_graficos_perfiles();
    const auto it = datos.juegos.find(id);
    const DeJuego vacio;
    const DeJuego& juego = it == datos.juegos.end() ? vacio : it->second;
    const auto p = puesto(juego, opciones);
    Json r = Json::object();
    nucleo::json::anadir_nueva(r, "activo", datos.activo);
    nucleo::json::anadir_nueva(r, "perfiles", juego.perfiles);
    nucleo::json::anadir_nueva(r, "puesto", p ? Json(*p) : Json(nullptr));
    nucleo::json::anadir_nueva(r, "deshacer", juego.anterior.has_value());
    return r;
}

namespace {

using graficos_editar::AjusteEditable;

// A failed read of the settings becomes an empty list, so the presets are still shown and puesto
// finds no match.
std::vector<AjusteEditable> opciones_o_ninguna(const graficos_editar::Vecinos& v, const biblioteca::Juego& j) {
    auto r = graficos_editar::ajustes_graficos_del_juego(*v.lugares, *v.equipo, j);
    return r ? std::move(r->opciones) : std::vector<AjusteEditable>{};
}

bool mismo_nombre_sin_mayusculas(std::string_view a, std::string_view b) {
    return nucleo::texto::minusculas(a) == nucleo::texto::minusculas(b);
}

// The settings are read before the lock, as that read can block. A name that differs just in
// letter case replaces the stored preset where it stands and takes the new spelling; another name
// is added at the end.
nucleo::Resultado<Json> guardar_perfil(const graficos_editar::Vecinos& v, const biblioteca::Juego& juego,
                                       std::string_view pedido) {
    auto a = graficos_editar::ajustes_graficos_del_juego(*v.lugares, *v.equipo, juego);
    if (!a) return a.error();
    const Valores valores = valores_de_opciones(a->opciones);
    {
        auto cerrojo = bloquear(*v.estado);
        Datos datos = leer_graficos_perfiles();
        DeJuego de_juego;
        if (auto it = datos.juegos.find(juego.id); it != datos.juegos.end()) de_juego = it->second;
        const auto segundos = nucleo::reloj::segundos_utc();
        const std::uint64_t fecha = segundos < 0 ? 0 : static_cast<std::uint64_t>(segundos);
        const std::string nombre = nombre_limpio(pedido);
        if (nombre.empty()) return nucleo::fallo(idioma::traducir("Ponle un nombre al perfil"));
        if (valores.empty()) return nucleo::fallo(idioma::traducir("Este juego no tiene ajustes que se puedan guardar"));
        auto mismo = std::find_if(de_juego.perfiles.begin(), de_juego.perfiles.end(),
                                  [&](const Perfil& p) { return mismo_nombre_sin_mayusculas(p.nombre, nombre); });
        if (mismo != de_juego.perfiles.end()) {
            *mismo = Perfil{nombre, fecha, valores};
        } else {
            // The limit concerns new names alone: with 12 presets stored, saving over one of them
            // still works, and a thirteenth name fails before anything is written.
            if (de_juego.perfiles.size() >= kMaximoPerfiles)
                return nucleo::fallo(idioma::traducir("Como mucho {n} perfiles por juego: borra alguno antes",
                                                      {{"n", std::to_string(kMaximoPerfiles)}}));
            de_juego.perfiles.push_back(Perfil{nombre, fecha, valores});
        }
        datos.juegos[juego.id] = std::move(de_juego);
        if (auto r = guardar(datos); !r) return r.error();
    }
    return vista(juego.id, a->opciones);
}

nucleo::Resultado<Json> poner_perfil(const graficos_editar::Vecinos& v, const biblioteca::Juego& juego,
                                     const std::optional<std::string>& nombre) {
    auto abierto = v.en_ejecucion->juego_en_ejecucion(juego.id);
    if (!abierto) return abierto.error();
    if (*abierto)
        return nucleo::fallo(idioma::traducir("Cierra el juego para cambiar sus ajustes (si no, los sobrescribiría al salir)"));
    auto a = graficos_editar::ajustes_graficos_del_juego(*v.lugares, *v.equipo, juego);
    if (!a) return a.error();
    DeJuego copia;
    {
        Datos datos = leer_graficos_perfiles();
        if (auto it = datos.juegos.find(juego.id); it != datos.juegos.end()) copia = std::move(it->second);
    }
    Valores objetivo;
    if (!nombre) {
        if (!copia.anterior) return nucleo::fallo(idioma::traducir("No hay nada que deshacer"));
        objetivo = *copia.anterior;
    } else {
        // Names are matched exactly here, letter case included, unlike when saving.
        const auto p = std::find_if(copia.perfiles.begin(), copia.perfiles.end(),
                                    [&](const Perfil& x) { return x.nombre == *nombre; });
        if (p == copia.perfiles.end()) return nucleo::fallo(idioma::traducir("No se encuentra el perfil {n}", {{"n", *nombre}}));
        objetivo = p->valores;
    }
    const Valores cambios = cambios_para(objetivo, a->opciones);
    {
        auto cerrojo = bloquear(*v.estado);
        // Read again under the lock: the copy above was taken without it, and writing that copy
        // back would undo what another command saved in between.
        Datos datos = leer_graficos_perfiles();
        auto& de_juego = datos.juegos[juego.id];
        // One level of undo: putting a preset in overwrites anterior with all the current values,
        // not just those about to change, and an undo clears it, so a second undo in a row finds
        // nothing.
        if (nombre) de_juego.anterior = valores_de_opciones(a->opciones);
        else de_juego.anterior.reset();
        if (auto r = guardar(datos); !r) return r.error();
    }
    // The file's lock is given back first: the apply takes the settings' own lock.
    const auto carpeta = graficos_editar::ruta_graficos_originales();
    if (!carpeta) return carpeta.error();
    if (auto r = graficos_editar::aplicar_cambios(*v.estado, a->ajustes, cambios, *carpeta, *v.equipo); !r) return r.error();
    // The entries read earlier hold the values from before the apply, so they are read afresh;
    // otherwise puesto would judge the old state.
    return vista(juego.id, opciones_o_ninguna(v, juego));
}

// An unknown game or name is not an error: the same data is written back and the view returned.
// anterior stays, so deleting the preset that is in place does not take away its undo.
nucleo::Resultado<Json> borrar_perfil(const graficos_editar::Vecinos& v, const biblioteca::Juego& juego,
                                      const std::string& nombre) {
    {
        auto cerrojo = bloquear(*v.estado);
        Datos datos = leer_graficos_perfiles();
        if (auto it = datos.juegos.find(juego.id); it != datos.juegos.end())
            std::erase_if(it->second.perfiles, [&](const Perfil& p) { return p.nombre == nombre; });
        if (auto r = guardar(datos); !r) return r.error();
    }
    return vista(juego.id, opciones_o_ninguna(v, juego));
}

}  // namespace

// Each handler copies v, and with it the shared pointers, so the neighbours live as long as the
// registered commands.
void registrar_comandos(puente::Despachador& d, const graficos_editar::Vecinos& v) {
    d.asincrono("graficos_perfiles", [v](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto juego = savevyr::juego_de_biblioteca(*v.biblioteca, *id);
        if (!juego) return juego.error();
        return vista(juego->id, opciones_o_ninguna(v, *juego));
    });
    d.asincrono("graficos_perfil_guardar", [v](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto nombre = ll.argumento<std::string>("nombre");
        if (!nombre) return nombre.error();
        auto juego = savevyr::juego_de_biblioteca(*v.biblioteca, *id);
        if (!juego) return juego.error();
        return guardar_perfil(v, *juego, *nombre);
    });
    d.asincrono("graficos_perfil_poner", [v](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        // The name may be absent: poner_perfil then gets an empty optional, which means undo. The
        // result is checked here, the optional inside it there.
        auto nombre = ll.opcional<std::string>("nombre");
        if (!nombre) return nombre.error();
        auto juego = savevyr::juego_de_biblioteca(*v.biblioteca, *id);
        if (!juego) return juego.error();
        return poner_perfil(v, *juego, *nombre);
    });
    d.asincrono("graficos_perfil_borrar", [v](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto nombre = ll.argumento<std::string>("nombre");
        if (!nombre) return nombre.error();
        auto juego = savevyr::juego_de_biblioteca(*v.biblioteca, *id);
        if (!juego) return juego.error();
        return borrar_perfil(v, *juego, *nombre);
    });
    // Changes one field but rewrites the whole file, so it needs the same lock as the preset
    // writers: a stale copy would drop a preset saved meanwhile. It answers with the new state of
    // the switch, not with a view.
    d.sincrono("graficos_perfiles_activar", [v](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto activo = ll.argumento<bool>("activo");
        if (!activo) return activo.error();
        auto cerrojo = bloquear(*v.estado);
        Datos datos = leer_graficos_perfiles();
        datos.activo = *activo;
        if (auto r = guardar(datos); !r) return r.error();
        return Json(*activo);
    });
}

}  // namespace graficos_perfiles
