// The public server lists of the rules database and the server names proposed to the
// contribution service.
#include <fmt/chrono.h>
#include <fmt/core.h>

#include <ctime>

#include "fichas/personajes.hpp"
#include "nucleo/aleatorio.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "savevyr/bd/base.hpp"

namespace personajes {

std::string juego_de_servidores(std::string_view juego) {
    return nucleo::texto::minusculas(juego).find("retro") != std::string::npos ? "retro" : "dofus";
}

// Any failure, even halfway through the rows, returns three fresh empty lists instead of the part
// already read.
Json servidores_publicos(const std::optional<fs::path>& carpeta_datos, std::string_view juego) {
    Json multi = Json::array(), mono = Json::array(), otros = Json::array();
    // All three keys are present even when there is nothing to list, so the caller can read them
    // without checking.
    auto vacio = [] {
        Json r = Json::object();
        r["multi"] = Json::array();
        r["mono"] = Json::array();
        r["otros"] = Json::array();
        return r;
    };
    if (!carpeta_datos) return vacio();
    auto bd = savevyr::bd_vornelle::abrir_bd(*carpeta_datos);
    if (!bd) return vacio();
    savevyr::bd_vornelle::Consulta c(bd.get(), "SELECT name, kind FROM game_servers WHERE game = ?1 ORDER BY name");
    if (!c.preparada() || !c.enlazar(1, juego_de_servidores(juego))) return vacio();
    while (c.fila()) {
        auto nombre = c.texto(0);
        auto tipo = c.texto(1);
        if (!nombre) return vacio();
        // A missing kind, or one other than these two, still lists the server, under `otros`.
        if (tipo && *tipo == "mono") mono.push_back(*nombre);
        else if (tipo && *tipo == "multi") multi.push_back(*nombre);
        else otros.push_back(*nombre);
    }
    // Asked after the loop because a query that breaks off also stops giving rows; without it a
    // partial list would pass for a whole one.
    if (c.fallo()) return vacio();
    Json r = Json::object();
    r["multi"] = std::move(multi);
    r["mono"] = std::move(mono);
    r["otros"] = std::move(otros);
    return r;
}

// White space is only remembered when met and written as one space before the next character, so
// leading and trailing runs vanish: "dofus" with " Tal  Kar " gives "dofus#tal kar". Names
// differing just in case or spacing thus share one key.
std::string clave_propuesta(std::string_view familia, std::string_view nombre) {
    std::string r(familia);
    r += '#';
    bool espacio = false;
    for (char32_t c : nucleo::utf8::a_u32(nombre)) {
        if (nucleo::utf8::es_espacio(c)) {
            espacio = true;
            continue;
        }
        if (espacio && r.back() != '#') r += ' ';
        espacio = false;
        nucleo::utf8::agregar(r, nucleo::utf8::minuscula(c));
    }
    return r;
}

namespace {

nucleo::Resultado<std::set<std::string>> enviados_de_json(const Json& j) {
    if (!j.is_array()) return nucleo::fallo("servidores_enviados.json no es una lista");
    auto v = nucleo::json::a_registro<std::vector<std::string>>(j);
    if (!v) return v.error();
    // Repeated keys in the file collapse into one.
    return std::set<std::string>(v->begin(), v->end());
}

}  // namespace

nucleo::Resultado<std::set<std::string>> enviados_de_texto(std::string_view texto) {
    auto j = nucleo::json::analizar(texto);
    if (!j) return j.error();
    return enviados_de_json(*j);
}

// With a missing or damaged file the set is empty, so names sent earlier may be proposed again.
std::set<std::string> leer_enviados(const fs::path& ruta) {
    return nucleo::cargar_con<std::set<std::string>>(
               ruta,
               enviados_de_json,
               nucleo::SiDanado::apartar)
        .valor;
}

// The set is ordered, so the same keys give the same text.
std::string escribir_enviados(const std::set<std::string>& claves) {
    Json r = Json::array();
    for (const auto& k : claves) r.push_back(k);
    return nucleo::json::escribir(r);
}

// Each call draws a new id, so two envelopes for one name are distinct. The names go in as given:
// checking them is up to the caller.
Json sobre_propuesta(std::string_view familia, std::string_view nombre, std::string_view version,
                     std::string_view instalacion, std::int64_t ahora) {
    Json s = Json::object();
    s["format"] = "vornelle.contribution";
    s["v"] = 2;
    s["id"] = nucleo::nuevo_uuid();
    // A negative time is written as 1970-01-01T00:00:00Z.
    s["created_at"] = fmt::format("{:%Y-%m-%dT%H:%M:%SZ}", fmt::gmtime(static_cast<std::time_t>(ahora < 0 ? 0 : ahora)));
    s["installation"] = std::string(instalacion);
    Json app = Json::object();
    app["version"] = std::string(version);
    // Decided by the version text alone: "1.4.0-beta.2" gives "beta", "1.4.0" gives "stable".
    app["channel"] = version.find("beta") != std::string_view::npos ? "beta" : "stable";
    app["os"] = plataforma::entorno()->sistema();
    s["app"] = std::move(app);
    Json servidor = Json::object();
    servidor["game"] = std::string(familia);
    servidor["name"] = std::string(nombre);
    s["game_server"] = std::move(servidor);
    return s;
}

}  // namespace personajes
