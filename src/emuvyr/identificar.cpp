/*
 * Gives each game a key for the names databases from its serial, its ROM hash or its title, and
 * keeps the results in a JSON file. identificar takes the claves lock to load the cache and pick
 * out stale games, drops it while discs and ROMs are read, and takes it again to store, save and
 * answer. Title keys are then rebuilt from the official name in the answer alone; the stored entry
 * keeps the key of the file's own name.
 */
#include "emuvyr/identificar.hpp"

#include <mutex>

#include <fmt/core.h>

#include "emuvyr/bases.hpp"
#include "emuvyr/huellas.hpp"
#include "emuvyr/nombres.hpp"
#include "emuvyr/archivos_datos.hpp"
#include "emuvyr/identificadores.hpp"
#include "emuvyr/estado_area.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"

namespace emuvyr::nombres {

namespace fs = std::filesystem;

namespace {

// Under the cache's lock. A file that cannot be used is left where it is; the next write sets it
// aside before replacing it.
void cargar(CacheClaves& c) {
    if (c.cargada) return;
    // Set before reading, so a missing or damaged file is not tried again on every call.
    c.cargada = true;
    const auto ruta = ruta_claves();
    if (!ruta) return;
    auto leido = nucleo::cargar_con<std::map<std::string, Guardada>>(
        *ruta, [](const Json& j) { return nucleo::json::a_registro<std::map<std::string, Guardada>>(j); },
        nucleo::SiDanado::dejar);
    c.mapa = std::move(leido.valor);
}

void guardar(const CacheClaves& c) {
    const auto ruta = ruta_claves();
    if (!ruta) return;
    Json j = Json::object();
    for (const auto& [id, g] : c.mapa) nucleo::json::anadir_nueva(j, id, Json(g));
    // A failed write is tried again with the next change; the entries stay in memory.
    if (auto r = nucleo::guardar_json(*ruta, j, nucleo::json::Formato::compacto); !r)
        nucleo::diag("emuvyr", "{} sin guardar: {}", kArchivoClaves, r.mensaje());
}

struct Pendiente {
    std::string id;
    std::string sistema;
    fs::path ruta;
    partidas::TamanoFecha tf;
};

bool vigente(const Guardada& g, const partidas::TamanoFecha& tf) {
    if (g.bytes != tf.bytes || g.fecha != tf.fecha) return false;
    // A title key with v 0 is recomputed; calcular writes v 1, so that happens once.
    if (g.clave && g.clave->find(":n:") != std::string::npos && g.v == 0) return false;
    if (g.clave && g.clave->find(":h:") != std::string::npos && g.crc.empty()) return false;
    return true;
}

Guardada calcular(CacheIdentificadores& series, const Pendiente& p) {
    Guardada g;
    g.bytes = p.tf.bytes;
    g.fecha = p.tf.fecha;
    g.v = 1;
    g.serie = serie_de_juego(series, p.sistema, p.ruta);
    std::optional<std::string> hash;
    // Hashing reads the whole ROM, so it is done only when no serial was found.
    if (!g.serie) {
        if (auto h = huellas(p.sistema, p.ruta)) {
            g.crc = std::move(h->crcs);
            hash = std::move(h->sha);
        }
    }
    // When serial and hash are both missing the title is used, and that result is stored too: an
    // unreadable ROM is not read again until its size or time changes.
    g.clave = clave_juego(p.sistema, nombre_de_archivo(p.ruta), g.serie, hash);
    return g;
}

}  // namespace

void to_json(Json& j, const Guardada& g) {
    j = Json::object();
    j["bytes"] = g.bytes;
    j["fecha"] = g.fecha;
    j["clave"] = g.clave;
    j["serie"] = g.serie;
    j["v"] = g.v;
    if (!g.crc.empty()) j["crc"] = g.crc;
}

void from_json(const Json& j, Guardada& g) {
    nucleo::json::exigir_claves(j, {"bytes", "fecha"}, 3);
    nucleo::json::Lector{j}("bytes", g.bytes)("fecha", g.fecha)("clave", g.clave)("serie", g.serie)("v", g.v)("crc", g.crc).fin();
}

std::optional<fs::path> ruta_claves() { return nucleo::ruta_datos(kArchivoClaves); }

std::optional<std::string> clave_juego(std::string_view sistema, std::string_view nombre, const std::optional<std::string>& serie,
                                       const std::optional<std::string>& hash) {
    // The first source present decides: serial SLUS-20312 on ps2 gives ps2:s:SLUS-20312. One
    // present but empty gives no key, without falling back to the next.
    if (serie) {
        if (serie->empty()) return std::nullopt;
        return fmt::format("{}:s:{}", sistema, *serie);
    }
    if (hash) {
        if (hash->empty()) return std::nullopt;
        return fmt::format("{}:h:{}", sistema, *hash);
    }
    const std::string titulo = clave_titulo(nombre);
    if (titulo.empty()) return std::nullopt;
    // 100 characters, not bytes: a key never ends inside a character.
    std::size_t i = 0;
    for (int n = 0; n < 100 && i < titulo.size(); ++n) (void)nucleo::utf8::siguiente(titulo, i);
    return fmt::format("{}:n:{}", sistema, std::string_view(titulo).substr(0, i));
}

nucleo::Resultado<std::map<std::string, Guardada>> leer_claves(std::string_view texto) {
    return nucleo::json::registro_de_texto<std::map<std::string, Guardada>>(texto);
}

std::optional<std::string> sistema_de_id(std::string_view id) {
    // `a:snes:b` and `a:snes` both give snes; an id with no colon gives nothing.
    const auto a = id.find(':');
    if (a == std::string_view::npos) return std::nullopt;
    const auto b = id.find(':', a + 1);
    return std::string(id.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1));
}

std::map<std::string, Identidad> identificar(Estado& e, const std::vector<RefJuego>& juegos) {
    auto& c = e.claves;
    std::vector<Pendiente> pendientes, con_serie;
    std::vector<std::string> series_de;  // the cached serial of each con_serie game
    {
        std::lock_guard g(c.m);
        cargar(c);
        for (const auto& j : juegos) {
            auto sistema = sistema_de_id(j.id);
            if (!sistema) continue;
            const auto it = c.mapa.find(j.id);
            // Kept even if the file has since changed; the loop below compares stamps before using
            // it. `sistema` is copied because the pending entry may still move from it.
            if (it != c.mapa.end() && it->second.serie) {
                con_serie.push_back({j.id, *sistema, fs::path(j.ruta), {it->second.bytes, it->second.fecha}});
                series_de.push_back(*it->second.serie);
            }
            const auto tf = partidas::tamano_y_fecha_propios(fs::path(j.ruta));
            // A file with no readable stamp is not recomputed, but an entry already stored still
            // answers.
            if (!tf) continue;
            if (it != c.mapa.end() && vigente(it->second, *tf)) continue;
            pendientes.push_back({j.id, std::move(*sistema), fs::path(j.ruta), *tf});
        }
    }
    // Discs named by the cache are not read again by the serial readers.
    for (std::size_t i = 0; i < con_serie.size(); ++i) {
        const auto& p = con_serie[i];
        if (p.sistema != "ps1" && p.sistema != "ps2" && p.sistema != "psp") continue;
        const auto propio = partidas::tamano_y_fecha_propios(p.ruta);
        if (!propio || *propio != p.tf) continue;
        // The serial cache is checked against the data file's stamp, which for a cue sheet is
        // another file's, so it is asked for separately.
        const auto datos = partidas::tamano_y_fecha(p.ruta);
        if (!datos) continue;
        e.identificadores.guardar(partidas::clave_cache(p.sistema == "psp" ? "psp" : "ps", p.ruta), *datos, series_de[i], true);
    }
    std::vector<std::pair<std::string, Guardada>> calculadas;
    calculadas.reserve(pendientes.size());
    // Outside the lock, so cache_claves need not wait for disc reads; two calls may compute the
    // same game and the later one is stored.
    for (const auto& p : pendientes) calculadas.emplace_back(p.id, calcular(e.identificadores, p));

    std::map<std::string, Identidad> respuesta;
    {
        std::lock_guard g(c.m);
        for (auto& [id, g] : calculadas) c.mapa[id] = std::move(g);
        // Still under the lock, so two calls cannot write the file at once; nothing new means no
        // write.
        if (!calculadas.empty()) guardar(c);
        for (const auto& j : juegos)
            if (const auto it = c.mapa.find(j.id); it != c.mapa.end())
                respuesta[j.id] = Identidad{it->second.crc, it->second.clave, it->second.serie};
    }
    for (auto& [id, ident] : respuesta) {
        if (!ident.clave || ident.clave->find(":n:") == std::string::npos) continue;
        const auto oficial = base_nombres(e, id);
        if (!oficial) continue;
        // Two files of one system with the same official name end with the same key, whatever they
        // are called on disk.
        if (const auto sistema = sistema_de_id(id))
            ident.clave = clave_juego(*sistema, nombre_de_archivo(fs::path(*oficial + ".x")), std::nullopt, std::nullopt);
    }
    return respuesta;
}

std::map<std::string, Guardada> cache_claves(Estado& e) {
    auto& c = e.claves;
    std::lock_guard g(c.m);
    cargar(c);
    // A copy, so the caller can go through it without the lock.
    return c.mapa;
}

}  // namespace emuvyr::nombres
