/*
 * Builds games from two sources: the registry entries of GOG installers and the release list in
 * the Galaxy database. leer_galaxy turns the database into one DatosGalaxy, and datos_galaxy
 * caches it in Estado behind a lock, so both public readers share the same immutable snapshot.
 * leer_gog uses it to fill gaps in installed games, while leer_gog_galaxy turns its releases into
 * games that are not installed and open through a Galaxy link. A missing database leaves the
 * registry games as they are.
 */
#include "tiendas/gog.hpp"

#include <sqlite3.h>

#include <cctype>

#include "nucleo/fechas.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/rutas.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/texto_tienda.hpp"

namespace tiendas {

namespace {

namespace fs = std::filesystem;
using biblioteca::Ejecutable;
using biblioteca::Enlace;
using biblioteca::Juego;
using biblioteca::Tienda;

using Base = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
using Consulta = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// The result owns the statement and finalizes it at scope end. A failed preparation gives an empty
// holder, which callers test before stepping.
Consulta preparar(sqlite3* bd, const char* sql) {
    sqlite3_stmt* c = nullptr;
    if (sqlite3_prepare_v2(bd, sql, -1, &c, nullptr) != SQLITE_OK) {
        sqlite3_finalize(c);
        return Consulta(nullptr, &sqlite3_finalize);
    }
    return Consulta(c, &sqlite3_finalize);
}

std::optional<std::string> columna_texto(sqlite3_stmt* c, int i) {
    // The type is tested before sqlite3_column_text, because that call would convert a number to
    // text. NULL, numbers and blobs therefore count as absent.
    if (sqlite3_column_type(c, i) != SQLITE_TEXT) return std::nullopt;
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(c, i));
    // The byte count is asked for after the text, as SQLite requires for a matching length, and it
    // keeps any embedded zero bytes.
    return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(c, i)));
}

std::optional<std::int64_t> columna_entero(sqlite3_stmt* c, int i) {
    if (sqlite3_column_type(c, i) != SQLITE_INTEGER) return std::nullopt;
    return sqlite3_column_int64(c, i);
}

// A piece of a game: the first row's text as JSON; nothing on any failure.
std::optional<Json> pieza(sqlite3* bd, const std::string& clave, std::optional<std::int64_t> tipo) {
    // An absent type id means this database does not know the piece name, so there is nothing to
    // query.
    if (!tipo) return std::nullopt;
    auto c = preparar(bd, "SELECT value FROM GamePieces WHERE releaseKey = ?1 AND gamePieceTypeId = ?2");
    if (!c) return std::nullopt;
    // SQLITE_TRANSIENT makes SQLite take its own copy of the key, so the binding does not depend
    // on the caller's string.
    sqlite3_bind_text(c.get(), 1, clave.data(), static_cast<int>(clave.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(c.get(), 2, *tipo);
    if (sqlite3_step(c.get()) != SQLITE_ROW) return std::nullopt;
    auto t = columna_texto(c.get(), 0);
    if (!t) return std::nullopt;
    auto j = nucleo::json::analizar(*t);
    if (!j) return std::nullopt;
    return std::move(*j);
}

// Absent, wrongly typed and empty text all come back as an empty string here. texto_opcional keeps
// "absent" apart from "empty" for fields that are optional in the result.
std::string texto_de(const std::optional<Json>& j, std::string_view clave) {
    if (!j || !j->is_object()) return {};
    auto it = j->find(clave);
    if (it == j->end() || !it->is_string()) return {};
    return it->get<std::string>();
}

std::optional<std::string> texto_opcional(const std::optional<Json>& j, std::string_view clave) {
    if (!j || !j->is_object()) return std::nullopt;
    auto it = j->find(clave);
    if (it == j->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<fs::path> local(std::string_view texto) {
    auto r = plataforma::ruta_local(texto);
    if (!r) return std::nullopt;
    return *r;
}

// A registry text names this host's path when it can; otherwise it is kept as written.
fs::path ruta_de(const std::string& texto) {
    auto l = local(texto);
    return l ? *l : fs::path(texto);
}

// A product id becomes part of a file name: one plain name only.
bool nombre_simple(std::string_view s) {
    if (s.empty() || s == "." || s == "..") return false;
    // The explicit length 4 matters: the set contains a zero byte, and a view built from the
    // literal alone would end there and lose ":".
    return s.find_first_of(std::string_view("/\\\0:", 4)) == std::string_view::npos;
}

// Maps the prefix of a release key to a store, matching exact lower case. A prefix outside the
// table gives nothing, and leer_gog_galaxy then leaves that release out.
std::optional<Tienda> tienda_de_plataforma(std::string_view p) {
    struct Fila {
        std::string_view plataforma;
        Tienda tienda;
    };
    static constexpr Fila kTabla[] = {
        {"gog", Tienda::gog},           {"psn", Tienda::playstation}, {"nwii", Tienda::nintendo},
        {"nwiiu", Tienda::nintendo},    {"ncube", Tienda::nintendo},  {"nswitch", Tienda::nintendo},
        {"riot", Tienda::riot},         {"itch", Tienda::itch},       {"uplay", Tienda::ubisoft},
        {"origin", Tienda::ea},         {"amazon", Tienda::amazon},   {"humble", Tienda::humble},
        {"xboxone", Tienda::xbox},      {"battlenet", Tienda::battlenet},
    };
    for (const auto& f : kTabla)
        if (f.plataforma == p) return f.tienda;
    return std::nullopt;
}

std::shared_ptr<const DatosGalaxy> datos_actuales(Estado& estado) {
    auto ruta = ruta_galaxy_db();
    if (!ruta) return nullptr;
    return datos_galaxy(estado, *ruta);
}

}  // namespace

// The second parser gets the same text with each space replaced: "2024-01-02 03:04:05+02:00"
// becomes "2024-01-02T03:04:05+02:00". Dates before 1970 are clamped to 0 because the result is
// unsigned.
std::optional<std::uint64_t> fecha_galaxy(std::string_view texto) {
    auto v = nucleo::fechas::segundos_fecha_hora(texto);
    if (!v) {
        std::string t(texto);
        for (char& c : t)
            if (c == ' ') c = 'T';
        v = nucleo::fechas::segundos_rfc3339(t);
    }
    if (!v) return std::nullopt;
    return *v < 0 ? 0 : static_cast<std::uint64_t>(*v);
}

std::optional<std::string> cliente_de_info(std::string_view texto) {
    if (!nucleo::utf8::es_valido(texto)) return std::nullopt;
    auto j = nucleo::json::analizar(texto);
    if (!j) return std::nullopt;
    // Wrapped in an optional only to fit texto_opcional, which also rejects JSON that is not an
    // object.
    std::optional<Json> v(std::move(*j));
    auto c = texto_opcional(v, "clientId");
    if (!c || c->empty()) return std::nullopt;
    return c;
}

std::optional<fs::path> ruta_galaxy_db() {
    auto v = plataforma::entorno()->variable("ProgramData");
    if (!v || v->empty()) return std::nullopt;
    auto base = local(*v);
    if (!base) return std::nullopt;
    return *base / "GOG.com" / "Galaxy" / "storage" / "galaxy-2.0.db";
}

// Reads the four lists into memory first, then builds each game by looking up its release key in
// them. Only the title and image pieces are queried per release.
nucleo::Resultado<DatosGalaxy> leer_galaxy(const fs::path& ruta) {
    sqlite3* bruto = nullptr;
    int rc = sqlite3_open_v2(ruta.c_str(), &bruto, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // The holder takes the handle before the result code is examined, because SQLite can hand back
    // a handle even when opening fails and it still has to be closed.
    Base bd(bruto, &sqlite3_close);
    if (rc != SQLITE_OK) return nucleo::fallo(bruto ? sqlite3_errmsg(bruto) : "sin memoria");

    std::map<std::string, std::int64_t> tipos;
    std::map<std::string, std::uint64_t> minutos;
    std::map<std::string, std::uint64_t> fechas;
    std::vector<std::string> claves;
    {
        auto c = preparar(bd.get(), "SELECT type, id FROM GamePieceTypes");
        if (!c) return nucleo::fallo("GamePieceTypes");
        while (sqlite3_step(c.get()) == SQLITE_ROW) {
            auto t = columna_texto(c.get(), 0);
            auto id = columna_entero(c.get(), 1);
            if (t && id) tipos.insert_or_assign(*t, *id);
        }
    }
    {
        auto c = preparar(bd.get(), "SELECT releaseKey, minutesInGame FROM GameTimes");
        if (!c) return nucleo::fallo("GameTimes");
        while (sqlite3_step(c.get()) == SQLITE_ROW) {
            auto k = columna_texto(c.get(), 0);
            auto m = columna_entero(c.get(), 1);
            // A negative count is stored as 0, since casting it to unsigned would give an enormous
            // playtime.
            if (k && m) minutos.insert_or_assign(*k, *m < 0 ? 0 : static_cast<std::uint64_t>(*m));
        }
    }
    {
        auto c = preparar(bd.get(), "SELECT gameReleaseKey, lastPlayedDate FROM LastPlayedDates");
        if (!c) return nucleo::fallo("LastPlayedDates");
        while (sqlite3_step(c.get()) == SQLITE_ROW) {
            auto k = columna_texto(c.get(), 0);
            auto f = columna_texto(c.get(), 1);
            if (!k || !f) continue;
            if (auto s = fecha_galaxy(*f)) fechas.insert_or_assign(*k, *s);
        }
    }
    {
        auto c = preparar(bd.get(), "SELECT releaseKey FROM LibraryReleases");
        if (!c) return nucleo::fallo("LibraryReleases");
        while (sqlite3_step(c.get()) == SQLITE_ROW) {
            auto k = columna_texto(c.get(), 0);
            // These releases are kept out of the game list only. Their minutes and dates were
            // already collected above and still reach d.tiempos.
            if (!k || k->starts_with("steam_") || k->starts_with("epic_") || k->starts_with("test_")) continue;
            claves.push_back(std::move(*k));
        }
    }
    // Piece type ids are looked up by name in this database's own table, so no id is fixed in the
    // code. An unknown name gives nothing, which pieza passes on as an absent piece.
    auto tipo = [&](const char* nombre) -> std::optional<std::int64_t> {
        auto it = tipos.find(nombre);
        if (it == tipos.end()) return std::nullopt;
        return it->second;
    };

    DatosGalaxy d;
    for (const auto& clave : claves) {
        auto titulo = pieza(bd.get(), clave, tipo("title"));
        // originalTitle is consulted only when the title piece is absent or unreadable. A title
        // piece that holds no text leaves the name empty, and the release is skipped.
        if (!titulo) titulo = pieza(bd.get(), clave, tipo("originalTitle"));
        std::string nombre(nucleo::texto::recortar(texto_de(titulo, "title")));
        if (nombre.empty()) continue;
        // The suffixes are tried once each in this order, so "X - Prime Gaming - Amazon Prime"
        // loses both and becomes "X". Each suffix starts with a space and the name is already
        // trimmed, so cutting cannot leave it empty.
        for (std::string_view sufijo : {" - Amazon Prime", " - Amazon Luna", " - Prime Gaming"})
            if (nombre.ends_with(sufijo)) nombre.resize(nombre.size() - sufijo.size());
        auto imagenes = pieza(bd.get(), clave, tipo("originalImages"));
        // Only the first "_" divides the key: "humble_a_b" gives platform "humble" and id "a_b". A
        // key without "_" has no platform and is skipped.
        const auto guion = clave.find('_');
        if (guion == std::string::npos) continue;
        JuegoGalaxy g;
        g.plataforma = clave.substr(0, guion);
        g.clave = clave;
        g.id = clave.substr(guion + 1);
        g.nombre = std::move(nombre);
        bool repetido = false;
        // Within one platform, names that differ only in ASCII case are one game, and the first
        // release in row order stays. The same name on two platforms gives two games.
        for (const auto& o : d.juegos)
            if (o.plataforma == g.plataforma && nucleo::texto::iguales_sin_mayusculas_ascii(o.nombre, g.nombre))
                repetido = true;
        if (repetido) continue;
        // Zero minutes are left absent, so a game that was never played differs from one with a
        // recorded time.
        if (auto it = minutos.find(clave); it != minutos.end() && it->second > 0) g.minutos = it->second;
        if (auto it = fechas.find(clave); it != fechas.end()) g.ultima_vez = it->second;
        g.portada = texto_opcional(imagenes, "verticalCover");
        g.fondo = texto_opcional(imagenes, "background");
        d.juegos.push_back(std::move(g));
    }
    // A release with zero minutes still gets an entry, created by the bare d.tiempos[k], but its
    // minutes stay absent. The key is thus known to have a GameTimes row.
    for (const auto& [k, m] : minutos)
        if (m > 0) d.tiempos[k].minutos = m;
        else d.tiempos[k];
    // Adds the date to the entry made above, or creates an entry with only a date when the release
    // has no GameTimes row.
    for (const auto& [k, f] : fechas) d.tiempos[k].ultima_vez = f;
    return d;
}

std::shared_ptr<const DatosGalaxy> datos_galaxy(Estado& estado, const fs::path& ruta) {
    // The stamp is taken before the reading. If the database changes while it is being read, the
    // next call sees a newer stamp than the cached one and reads again.
    auto sello = sello_archivo(ruta);
    if (!sello) return nullptr;
    fs::path wal = ruta;
    wal += "-wal";
    // In write-ahead mode SQLite puts changes in the "-wal" file first and the main file can keep
    // its old time. The later of the two times is therefore the stamp; a missing "-wal" leaves the
    // main file's.
    if (auto s = sello_archivo(wal); s && *s > *sello) sello = s;
    // Held for the whole reading, so the database is read by one thread at a time.
    auto g = estado.galaxy.bloquear();
    // The cache holds a single database, so asking for another path replaces it. Cached data is
    // returned only when both path and stamp match.
    if (g->datos && g->ruta == ruta && g->sello == *sello) return g->datos;
    auto leidos = leer_galaxy(ruta);
    *g = CacheGalaxy{ruta, *sello, std::make_shared<const DatosGalaxy>(leidos ? std::move(*leidos) : DatosGalaxy{})};
    // Callers share ownership of the snapshot, so it stays valid for them after a later call
    // replaces the cache.
    return g->datos;
}

// Walks the installer subkeys and keeps those with a name and an executable present on disk, then
// completes them from Galaxy in a second pass.
std::vector<Juego> leer_gog(Estado& estado) {
    std::vector<Juego> juegos;
    auto raiz = plataforma::registro()->abrir(plataforma::Raiz::hklm, "SOFTWARE\\WOW6432Node\\GOG.com\\Games");
    if (!raiz) return juegos;
    for (const auto& sub : raiz.subclaves()) {
        auto k = raiz.abrir(sub);
        if (!k) continue;
        auto valor = [&](std::string_view n) { return k.texto(n).value_or(""); };
        // An entry that names something it depends on is an addition to another game, not a game
        // to list by itself.
        if (!nucleo::texto::recortar(valor("dependsOn")).empty()) continue;
        const std::string nombre = valor("gameName");
        const std::string carpeta = valor("path");
        auto exe = k.texto("exe");
        if (!exe || nombre.empty() || exe->empty()) continue;
        auto exe_local = local(*exe);
        std::error_code ec;
        if (!exe_local || !fs::is_regular_file(*exe_local, ec)) continue;
        // Without a working directory of its own, the game starts in its install folder.
        const std::string trabajo = valor("workingDir").empty() ? carpeta : valor("workingDir");
        // The subkey's name stands in for a missing gameID, so the id has a value either way.
        const std::string id = valor("gameID").empty() ? sub : valor("gameID");

        Juego j;
        j.id = "gog:" + id;
        j.tienda = Tienda::gog;
        j.id_tienda = id;
        j.nombre = nombre;
        if (!carpeta.empty()) j.carpeta = ruta_de(carpeta).string();
        // The id comes from the registry and is about to be part of a file name. One with a
        // separator or colon would name a file elsewhere, so it gets no client id, but the game is
        // still listed.
        if (nombre_simple(id)) {
            if (auto base = local(carpeta))
                if (auto info = leer_archivo_lanzador(*base / ("goggame-" + id + ".info"), 16u << 20))
                    j.cliente_gog = cliente_de_info(*info);
        }
        j.instalado = true;
        j.lanzador = Ejecutable{*exe_local, ruta_de(trabajo), palabras(valor("launchParam"))};
        juegos.push_back(std::move(j));
    }
    // Asking for the data inside the loop means the database is not touched when no game is
    // installed. Later rounds normally get the cached snapshot.
    for (auto& j : juegos) {
        auto datos = datos_actuales(estado);
        if (!datos) continue;
        for (const auto& g : datos->juegos) {
            // Ids of different platforms may coincide, so the platform is compared too. Registry
            // id "123" matches the release "gog_123".
            if (g.plataforma != "gog" || g.id != j.id_tienda) continue;
            // Only gaps are filled; a value the game already has is kept.
            if (!j.portada) j.portada = g.portada;
            if (!j.fondo) j.fondo = g.fondo;
            if (!j.minutos_tienda) j.minutos_tienda = g.minutos;
            if (!j.ultima_vez) j.ultima_vez = g.ultima_vez;
            break;
        }
    }
    return juegos;
}

std::vector<Juego> leer_gog_galaxy(Estado& estado) {
    std::vector<Juego> juegos;
    auto datos = datos_actuales(estado);
    if (!datos) return juegos;
    for (const auto& g : datos->juegos) {
        auto tienda = tienda_de_plataforma(g.plataforma);
        if (!tienda) continue;
        const bool es_gog = *tienda == Tienda::gog;
        Juego j;
        // GOG releases use the same id form as leer_gog, so an installed game and its library
        // entry share an id: "gog_123" gives "gog:123". Other platforms keep the full key, as in
        // "galaxy:psn_abc", so equal ids on two platforms stay apart.
        j.id = es_gog ? "gog:" + g.id : "galaxy:" + g.clave;
        j.tienda = *tienda;
        j.id_tienda = g.id;
        j.nombre = g.nombre;
        j.ultima_vez = g.ultima_vez;
        j.minutos_tienda = g.minutos;
        j.portada = g.portada;
        j.fondo = g.fondo;
        j.instalado = false;
        // The link follows the same split: the bare id for GOG, the whole release key for the
        // others.
        j.lanzador = Enlace{"goggalaxy://openGameView/" + pieza_enlace(es_gog ? g.id : g.clave)};
        juegos.push_back(std::move(j));
    }
    return juegos;
}

}  // namespace tiendas
