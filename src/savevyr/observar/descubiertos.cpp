/*
 * Keeps the record of discovered games, applies the user's answers to it and filters the registry
 * keys a session wrote. Access to the record goes through bloquear_descubiertos, which loads it on
 * first use and holds its mutex for as long as the returned object lives; changes reach the disk
 * only through guardar. The registered command reads its arguments and calls
 * responder_descubierto, which updates the record first and then, for an accepted game, the
 * library.
 */
#include "savevyr/observar/descubiertos.hpp"

#include <algorithm>
#include <array>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/juegos/estado.hpp"
#include "biblioteca/juegos/sueltos.hpp"
#include "biblioteca/opciones_lanzar.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "savevyr/bd/reglas.hpp"
#include "savevyr/bd/tablas.hpp"
#include "plataforma/rutas.hpp"
#include "puente/despachador.hpp"
#include "savevyr/seguro.hpp"

namespace savevyr::observar {

namespace {

using nucleo::texto::iguales_sin_mayusculas_ascii;

// Top-level names under Software that belong to the system, vendors, stores or tools rather than
// to one game. They are compared with a lower-cased name, so entries must be lower case.
constexpr std::array<std::string_view, 34> kFabricantes = {
    "microsoft", "classes", "policies", "wow6432node", "appdatalow", "clients", "registeredapplications", "mozilla",
    "google", "nvidia corporation", "intel", "amd", "ati", "ati technologies", "realtek", "logitech", "razer",
    "corsair", "discord", "spotify", "valve", "epic games", "ubisoft", "electronic arts", "blizzard entertainment",
    "gog.com", "unity", "unity technologies", "khronos", "vulkan", "oculus", "steelseries", "overwolf", "chromium"};

bool empieza_sin_mayusculas(std::string_view t, std::string_view prefijo) {
    return t.size() >= prefijo.size() && iguales_sin_mayusculas_ascii(t.substr(0, prefijo.size()), prefijo);
}

// Walks whole UTF-8 characters, with siguiente moving i forward. Empty text counts as blank.
bool solo_espacios(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size())
        if (!nucleo::utf8::es_espacio(nucleo::utf8::siguiente(t, i))) return false;
    return true;
}

// What follows "HKCU\" of a key of the current user, or nothing.
std::optional<std::string_view> parte_de_usuario(std::string_view clave) {
    if (empieza_sin_mayusculas(clave, "HKCU\\")) return clave.substr(5);
    constexpr std::string_view kUsuario = "\\REGISTRY\\USER\\";
    if (!empieza_sin_mayusculas(clave, kUsuario)) return std::nullopt;
    std::string_view resto = clave.substr(kUsuario.size());
    const auto barra = resto.find('\\');
    if (barra == std::string_view::npos) return std::nullopt;
    const std::string_view sid = resto.substr(0, barra);
    // Accepts account hives only: "\REGISTRY\USER\S-1-5-21-1-2-3-1001\Software\Foo" yields
    // "Software\Foo", while a service hive such as S-1-5-18 or a "_Classes" hive yields nothing.
    if (sid.size() < 9 || !sid.starts_with("S-1-5-21-") || sid.ends_with("_Classes")) return std::nullopt;
    return resto.substr(barra + 1);
}

}  // namespace

void to_json(Json& j, const Descubierto& d) {
    j = Json::object();
    j["exe"] = d.exe;
    j["nombre"] = d.nombre;
    j["tienda"] = d.tienda;
    j["carpeta"] = d.carpeta;
    j["seguro"] = d.seguro;
    j["fuente"] = d.fuente;
}

void from_json(const Json& j, Descubierto& d) {
    nucleo::json::Lector{j}("exe", d.exe)("nombre", d.nombre)("tienda", d.tienda)("carpeta", d.carpeta)(
        "seguro", d.seguro)("fuente", d.fuente)
        .fin();
}

void to_json(Json& j, const Guardado& g) {
    j = Json::object();
    j["pendientes"] = g.pendientes;
    j["descartados"] = g.descartados;
}

void from_json(const Json& j, Guardado& g) {
    if (!j.is_object()) throw nucleo::json::ErrorJson("descubiertos.json must hold an object");
    nucleo::json::Lector{j}("pendientes", g.pendientes)("descartados", g.descartados).fin();
}

std::optional<fs::path> ruta_descubiertos() { return nucleo::ruta_datos(kArchivoDescubiertos); }

Guardado leer_descubiertos(const fs::path& ruta) { return nucleo::cargar_registro<Guardado>(ruta).valor; }

std::string guardar_descubiertos(const Guardado& g, nucleo::json::Formato formato) {
    return nucleo::json::escribir(Json(g), formato);
}

std::string escribir_descubierto(const Descubierto& d) { return nucleo::json::escribir(Json(d)); }

// The lock is taken before the value is tested, so two threads can't both load the file. The mutex
// is not recursive: a thread that still holds a Descubiertos must not call this again on the same
// record.
Descubiertos bloquear_descubiertos(RegistroDescubiertos& r) {
    std::unique_lock g(r.m);
    if (!r.valor) {
        auto ruta = ruta_descubiertos();
        // Without a data folder the record starts empty and is still kept in memory.
        r.valor = ruta ? leer_descubiertos(*ruta) : Guardado{};
    }
    return Descubiertos(std::move(g), r.valor);
}

// Runs while the object holds the lock, so two saves can't overlap or land in the wrong order.
void Descubiertos::guardar() {
    auto ruta = ruta_descubiertos();
    if (!ruta) return;
    if (auto r = nucleo::escribir_atomico(*ruta, guardar_descubiertos(*valor_, nucleo::json::Formato::bonito)); !r)
        nucleo::diag("savevyr", "{}", r.mensaje());
}

// Reduces both spellings of a user key to one form, rebuilds it from its non-blank parts and drops
// what is too general to belong to a game. "HKCU\Software\\Foo\Bar" comes out as
// "HKCU\Software\Foo\Bar". Repeated keys are not merged.
std::vector<std::string> filtrar_claves(const bd_vornelle::Tablas& tablas, const std::vector<std::string>& claves) {
    std::vector<std::string> r;
    for (const auto& clave : claves) {
        auto usuario = parte_de_usuario(clave);
        if (!usuario || !empieza_sin_mayusculas(*usuario, "Software\\")) continue;
        // 9 is the length of "Software\", which was matched just above.
        std::string_view resto = usuario->substr(9);
        std::vector<std::string_view> piezas;
        while (true) {
            const auto barra = resto.find('\\');
            // On the last part barra is npos, so substr takes all that remains and the loop ends
            // after it.
            std::string_view p = resto.substr(0, barra);
            if (!p.empty() && !solo_espacios(p)) piezas.push_back(p);
            if (barra == std::string_view::npos) break;
            resto.remove_prefix(barra + 1);
        }
        // A key that names nothing below Software would cover every program's settings.
        if (piezas.empty()) continue;
        // Only the first part is checked against the vendors: "Software\Valve\Foo" is dropped, but
        // "Software\Foo\Unity" passes this test.
        const std::string primera = nucleo::texto::minusculas(piezas.front());
        if (std::find(kFabricantes.begin(), kFabricantes.end(), primera) != kFabricantes.end()) continue;
        std::string limpia = "HKCU\\Software";
        for (auto p : piezas) {
            limpia += '\\';
            limpia += p;
        }
        // The checks run on the rebuilt key, since that is the text handed back.
        if (!seguro::comprobar_clave_registro(limpia) || bd_vornelle::excluida_generica(tablas, limpia)) continue;
        r.push_back(std::move(limpia));
    }
    return r;
}

Json pendientes_json(RegistroDescubiertos& r) {
    std::vector<Descubierto> pendientes;
    {
        // The list is copied under the lock and turned into JSON after it is released, which keeps
        // the lock short.
        auto g = bloquear_descubiertos(r);
        pendientes = g->pendientes;
    }
    return Json(pendientes);
}

nucleo::Resultado<void> anadir_a_biblioteca(const VecinosDescubiertos& v, std::string_view exe, std::string_view nombre,
                                            std::string_view tienda) {
    // Checked before anything is read or changed, so a refusal leaves the library untouched.
    if (!opciones_lanzar::exe_de_juego_valido(exe)) return nucleo::fallo_traducible("Ya no está el .exe del juego", {});
    const std::string limpio(nucleo::texto::recortar(nombre));
    const auto datos = nucleo::carpeta_datos();
    auto a = biblioteca::leer_sueltos(v.estado->sueltos, datos);
    auto it = std::find_if(a.juegos.begin(), a.juegos.end(),
                           [&](const biblioteca::Manual& m) { return iguales_sin_mayusculas_ascii(m.exe, exe); });
    // An entry already present keeps its id and its spelling of the path; only the name and the
    // store change.
    if (it != a.juegos.end()) {
        it->nombre = limpio;
        it->tienda = std::string(tienda);
    } else {
        a.juegos.push_back({biblioteca::id_sin_launcher(exe), limpio, std::string(exe), std::string(tienda), ""});
    }
    // The settings stay current in memory even when the file cannot be written.
    if (auto r = biblioteca::guardar_sueltos(v.estado->sueltos, datos, a); !r) nucleo::diag("savevyr", "{}", r.mensaje());

    const std::string id = biblioteca::id_sin_launcher(exe);
    // The list is scanned again so that the map receives the game in the form a scan produces.
    // Only this id is replaced; other games in the map stay as they are.
    for (auto& juego : biblioteca::escanear_sueltos(v.estado->sueltos, datos)) {
        if (juego.id != id) continue;
        auto g = v.biblioteca->mapa().bloquear();
        // A map whose lock reports itself poisoned is left unchanged, and the call still succeeds.
        if (!g.envenenado()) (*g)[id] = std::move(juego);
        break;
    }
    return nucleo::hecho();
}

nucleo::Resultado<void> responder_descubierto(const VecinosDescubiertos& v, std::string_view exe, bool es_juego,
                                              std::string_view nombre, std::string_view tienda) {
    {
        // This block ends before the library work starts, so the record's mutex is not held while
        // the library reads files or takes its own lock.
        auto g = bloquear_descubiertos(*v.registro);
        auto& pendientes = g->pendientes;
        pendientes.erase(std::remove_if(pendientes.begin(), pendientes.end(),
                                        [&](const Descubierto& d) { return iguales_sin_mayusculas_ascii(d.exe, exe); }),
                         pendientes.end());
        auto& descartados = g->descartados;
        // An executable already refused is not added twice, even when its path arrives in another
        // ASCII case.
        if (!es_juego && std::none_of(descartados.begin(), descartados.end(),
                                      [&](const std::string& d) { return iguales_sin_mayusculas_ascii(d, exe); }))
            descartados.push_back(nucleo::texto::minusculas(exe));
        g.guardar();
    }
    if (!es_juego) return nucleo::hecho();
    return anadir_a_biblioteca(v, exe, nombre, tienda);
}

void registrar_comandos(puente::Despachador& d, std::shared_ptr<const VecinosDescubiertos> v) {
    // The lambda shares ownership of the neighbours, so they live as long as the command does.
    // Arguments are read before anything is changed, and the first one that fails returns its own
    // error.
    d.sincrono("descubierto_responder", [v](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto exe = ll.argumento<std::string>("exe");
        if (!exe) return exe.error();
        auto es_juego = ll.argumento<bool>("esJuego");
        if (!es_juego) return es_juego.error();
        auto nombre = ll.argumento<std::string>("nombre");
        if (!nombre) return nombre.error();
        auto tienda = ll.argumento<std::string>("tienda");
        if (!tienda) return tienda.error();
        return puente::nulo(responder_descubierto(*v, *exe, *es_juego, *nombre, *tienda));
    });
}

}  // namespace savevyr::observar
