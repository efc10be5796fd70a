/*
 * Turns the files found in the configured game folders into library games whose ids outlive a move
 * to another folder. A saved table maps each id to the last known path, size and time of its file.
 * The scan matches the files against it under the lock of est.ids, writes it when it changed, and
 * derives from it the list of former folders that ruta_movida searches; cambiar_ids repeats the
 * load, write and rebuild for a single edit. The lock of est.movidos is taken while that of
 * est.ids is held, so the opposite order would risk a deadlock. Names and covers are filled in
 * last, from earlier results.
 */
#include "emuvyr/movidos.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include <fmt/core.h>

#include "biblioteca/biblioteca.hpp"
#include "emuvyr/abiertos.hpp"
#include "emuvyr/ajustes.hpp"
#include "emuvyr/bases.hpp"
#include "emuvyr/conectar.hpp"
#include "emuvyr/conocidos.hpp"
#include "emuvyr/estado_area.hpp"
#include "emuvyr/huellas.hpp"
#include "emuvyr/identificar.hpp"
#include "emuvyr/archivos_datos.hpp"
#include "emuvyr/sistemas.hpp"
#include "emuvyr/tamano_juego.hpp"
#include "emuvyr_config.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/entorno.hpp"

namespace emuvyr {

// Escapes byte by byte, so a UTF-8 letter gives one escape per byte: "é" becomes "%C3%A9" and a
// space "%20". A slash is escaped too, so this takes one segment of an address, not a whole one.
std::string codificar_url(std::string_view texto) {
    std::string r;
    r.reserve(texto.size());
    // Read as unsigned because bytes from 0x80 up would be negative where char is signed, and
    // would not print as two hex digits.
    for (unsigned char c : texto) {
        const bool queda = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           std::string_view("!'(),-._~").find(static_cast<char>(c)) != std::string_view::npos;
        if (queda) r.push_back(static_cast<char>(c));
        else r += fmt::format("%{:02X}", c);
    }
    return r;
}

std::string host_portadas() {
    std::string h = kEmuvyrPortadas;
    if (auto v = plataforma::entorno()->variable("KESTRUN_EMUVYR_PORTADAS")) h = *v;
    // Callers append straight to the host, so it has to end in a slash; an empty host stays empty.
    if (!h.empty() && h.back() != '/') h.push_back('/');
    return h;
}

}  // namespace emuvyr

namespace emuvyr::movidos {

namespace {

using nucleo::json::campo;
using nucleo::json::campo_si_no_es_defecto;
using nucleo::json::requerido;

// The two later fields are left out while unset, so the table of files that never had them
// keeps its bytes.
constexpr std::array kCamposFicha{
    campo<&Ficha::ruta>("ruta", requerido),
    campo<&Ficha::bytes>("bytes", requerido),
    campo<&Ficha::fecha>("fecha"),
    campo<&Ficha::visto>("visto"),
    campo_si_no_es_defecto<&Ficha::antes>("antes"),
    campo_si_no_es_defecto<&Ficha::quitada>("quitada"),
};

}  // namespace

void to_json(Json& j, const Ficha& f) { nucleo::json::escribir_campos(j, f, kCamposFicha); }

void from_json(const Json& j, Ficha& f) { nucleo::json::leer_campos(j, f, kCamposFicha); }

// Both text that does not parse and JSON that is not an object come back as an error, so a caller
// can tell them from an empty table.
nucleo::Resultado<TablaIds> leer_ids(std::string_view texto) {
    auto j = nucleo::json::analizar(texto);
    if (!j) return j.error();
    if (!j->is_object()) return nucleo::fallo("no es un objeto");
    return nucleo::json::a_registro<TablaIds>(*j);
}

std::string escribir_ids(const TablaIds& tabla) {
    Json j = Json::object();
    for (const auto& [id, f] : tabla) nucleo::json::anadir_nueva(j, id, Json(f));
    return nucleo::json::escribir(j, nucleo::json::Formato::compacto);
}

std::optional<fs::path> ruta_ids() { return nucleo::ruta_datos(kArchivoIds); }

// Lowercasing first gives paths that differ only in case the same result. Twelve characters can
// collide, which the loop for new ids in asignar_ids resolves.
std::string huella(std::string_view texto) {
    return nucleo::http::sha256(nucleo::texto::minusculas(texto)).substr(0, 12);
}

// Compares the whole segment between the first two colons: "emuvyr:snes:ab12" belongs to "snes"
// but not to "sn". Without a second colon, all that follows the prefix is taken as the system.
bool es_del_sistema(std::string_view id, std::string_view sistema) {
    constexpr std::string_view kPrefijo = "emuvyr:";
    if (!id.starts_with(kPrefijo)) return false;
    id.remove_prefix(kPrefijo.size());
    return id.substr(0, id.find(':')) == sistema;
}

namespace {

// Both kinds count on every host, so a stored path splits the same way wherever it is read.
bool separador(char c) { return c == '/' || c == '\\'; }

std::optional<std::size_t> ultimo_separador(std::string_view ruta) {
    auto p = ruta.find_last_of("/\\");
    if (p == std::string_view::npos) return std::nullopt;
    return p;
}

// The stem of a file name: up to its last dot, the whole name without one (".x" has none).
std::string tallo(std::string_view nombre) {
    auto p = nombre.rfind('.');
    if (p == std::string_view::npos || p == 0) return std::string(nombre);
    return std::string(nombre.substr(0, p));
}

// A root folder "/" becomes empty here; ruta_movida puts its slash back when it joins the name.
std::string carpeta_sin_final(std::string_view carpeta) {
    while (!carpeta.empty() && separador(carpeta.back())) carpeta.remove_suffix(1);
    return std::string(carpeta);
}

}  // namespace

// A key for comparing, not a path to open: "D:\Roms\" and "d:\roms" match, but the kind of
// separator is kept, so "d:/roms" is a different key.
std::string normalizar_carpeta(std::string_view ruta) { return nucleo::texto::minusculas(carpeta_sin_final(ruta)); }

// "C:\roms\x.iso" gives "C:\roms"; a bare file name gives nothing, since its folder is not known.
std::optional<std::string> carpeta_de(std::string_view ruta) {
    auto p = ultimo_separador(ruta);
    if (!p) return std::nullopt;
    // "/x.iso" lies in the root folder.
    if (*p == 0) return std::string(ruta.substr(0, 1));
    return std::string(ruta.substr(0, *p));
}

// A path that ends in a separator gives an empty name, which the callers working with former paths
// check for.
std::string nombre_de(std::string_view ruta) {
    auto p = ultimo_separador(ruta);
    return std::string(p ? ruta.substr(*p + 1) : ruta);
}

// The disk is asked last, after the two lookups in memory, so entries the scan has accounted for
// cost no file access. An entry whose file still answers is no orphan even if the scan did not
// list it, for instance because its folder left the settings.
bool huerfana(const std::string& id, const Ficha& f, const std::unordered_set<std::string>& reclamadas,
              const std::unordered_set<std::string>& rutas_escaneo) {
    if (reclamadas.count(id)) return false;
    if (rutas_escaneo.count(nucleo::texto::minusculas(f.ruta))) return false;
    std::error_code ec;
    (void)fs::status(fs::path(f.ruta), ec);
    return static_cast<bool>(ec);
}

// Only the folder may differ. A file that was renamed or whose size changed does not match, and so
// ends up with a new id.
bool mismo_archivo(const std::string& id, const Ficha& huerfana, const JuegoEncontrado& archivo) {
    return es_del_sistema(id, archivo.sistema) && huerfana.bytes == archivo.bytes &&
           nucleo::texto::minusculas(nombre_de(huerfana.ruta)) == nucleo::texto::minusculas(nombre_de(archivo.ruta));
}

namespace {

// The values are unsigned, so a plain subtraction would wrap when the second is the larger.
std::uint64_t diferencia(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : b - a; }

// A pair that shares system, size and name is the same game when its content says so, or, with
// nothing to tell by content, when its time is the same give or take 2 s, or an hour off.
bool verificar(CacheIdentificadores& series, const std::string& id, const Ficha& antigua, const JuegoEncontrado& archivo,
               const std::map<std::string, nombres::Guardada>& claves) {
    auto it = claves.find(id);
    if (it != claves.end()) {
        const auto& g = it->second;
        // The stored result was taken from a file of this very size and time, so it still holds
        // and the file need not be read again.
        const bool igual = g.bytes == archivo.bytes && g.fecha == archivo.fecha;
        if (g.serie) {
            if (igual) return true;
            auto serie = nombres::serie_de_juego(series, archivo.sistema, fs::path(archivo.ruta));
            return serie && *serie == *g.serie;
        }
        // Only a key with ":h:" is built from the content, as the system, ":h:" and the hash.
        // Other keys prove nothing about it and leave the decision to the file times below.
        if (g.clave && g.clave->find(":h:") != std::string::npos) {
            if (igual) return true;
            auto h = nombres::huellas(archivo.sistema, fs::path(archivo.ruta));
            return h && h->sha && archivo.sistema + ":h:" + *h->sha == *g.clave;
        }
    }
    // With times 10000 and 6401, d is 3599, one second from a full hour, and the pair passes; a
    // gap of 1800 is neither small nor near an hour and fails.
    const std::uint64_t d = diferencia(archivo.fecha, antigua.fecha);
    return d <= 2 || diferencia(d, 3600) <= 2;
}

// Records the present path as a former one and leaves f.ruta alone, so it must run before the
// caller overwrites that field. Earlier mentions of both paths go first: a game at A that once was
// at B and returns there ends with A alone, never listing its current place as a former one.
void mover(Ficha& f, const std::string& nueva) {
    const std::string vieja = f.ruta;
    const std::string vieja_min = nucleo::texto::minusculas(vieja), nueva_min = nucleo::texto::minusculas(nueva);
    std::erase_if(f.antes, [&](const std::string& a) {
        const auto m = nucleo::texto::minusculas(a);
        return m == vieja_min || m == nueva_min;
    });
    // Newest first, so the cut below drops the oldest places.
    f.antes.insert(f.antes.begin(), vieja);
    if (f.antes.size() > kAntesMaximos) f.antes.resize(kAntesMaximos);
}

}  // namespace

// The result runs parallel to archivos and holds no id twice, since each pass notes what it hands
// out in reclamadas. In the table only the former paths of moved entries change: their new path
// and the entries for new ids are written by guardar_fichas, which must follow.
std::vector<std::string> asignar_ids(CacheIdentificadores& series, TablaIds& tabla, const std::vector<JuegoEncontrado>& archivos,
                                     const std::map<std::string, nombres::Guardada>& claves,
                                     std::string (*huella_de)(std::string_view)) {
    std::vector<std::string> ids(archivos.size());
    std::vector<std::string> minusculas(archivos.size());
    for (std::size_t i = 0; i < archivos.size(); ++i) minusculas[i] = nucleo::texto::minusculas(archivos[i].ruta);
    std::unordered_set<std::string> reclamadas;
    reclamadas.reserve(archivos.size());

    // By path.
    std::unordered_map<std::string, const std::string*> por_ruta;
    // If two entries share a path, the first one met is kept. The pointers refer to the table's
    // own keys, which stay valid because nothing is added to or removed from it in this function.
    for (const auto& [id, f] : tabla) por_ruta.emplace(nucleo::texto::minusculas(f.ruta), &id);
    for (std::size_t i = 0; i < archivos.size(); ++i) {
        auto it = por_ruta.find(minusculas[i]);
        if (it == por_ruta.end()) continue;
        const std::string& id = *it->second;
        // An id carries its system, so a file now found under another system cannot keep the old
        // one and goes on to the later passes.
        if (!es_del_sistema(id, archivos[i].sistema) || reclamadas.count(id)) continue;
        ids[i] = id;
        reclamadas.insert(id);
    }

    // Moves: only files still without an id meet the entries whose file vanished.
    bool faltan = std::any_of(ids.begin(), ids.end(), [](const std::string& s) { return s.empty(); });
    // Looking for orphans can touch the disk for many entries, so it is skipped when every file
    // was recognised by its path.
    if (faltan) {
        const std::unordered_set<std::string> rutas(minusculas.begin(), minusculas.end());
        std::vector<std::string> huerfanas;
        for (const auto& [id, f] : tabla)
            if (huerfana(id, f, reclamadas, rutas)) huerfanas.push_back(id);
        if (!huerfanas.empty()) {
            // All pairs are gathered and counted before any is accepted; deciding on the way would
            // let the order of the files choose between equal candidates.
            std::vector<std::pair<std::size_t, std::size_t>> pares;  // (file, orphan)
            std::vector<int> por_archivo(archivos.size(), 0), por_huerfana(huerfanas.size(), 0);
            for (std::size_t i = 0; i < archivos.size(); ++i) {
                if (!ids[i].empty()) continue;
                for (std::size_t h = 0; h < huerfanas.size(); ++h)
                    if (mismo_archivo(huerfanas[h], tabla.at(huerfanas[h]), archivos[i])) {
                        pares.emplace_back(i, h);
                        ++por_archivo[i];
                        ++por_huerfana[h];
                    }
            }
            for (const auto& [i, h] : pares) {
                // Only a match that is unique on both sides counts. If one vanished file could be
                // either of two equal copies, por_huerfana is 2, neither inherits the id, and both
                // get new ones.
                if (por_archivo[i] != 1 || por_huerfana[h] != 1) continue;
                const std::string& id = huerfanas[h];
                Ficha& f = tabla.at(id);
                // Checked after the count because it may have to read the game file.
                if (!verificar(series, id, f, archivos[i], claves)) continue;
                mover(f, archivos[i].ruta);
                ids[i] = id;
                reclamadas.insert(id);
            }
        }
    }

    // New ids.
    for (std::size_t i = 0; i < archivos.size(); ++i) {
        if (!ids[i].empty()) continue;
        const std::string base = "emuvyr:" + archivos[i].sistema + ":";
        // The path alone is tried first, then the path with "#1", "#2" and so on. huella_de has to
        // vary with its text: with a constant result this loop would not end once that id is
        // taken.
        for (std::uint64_t n = 0;; ++n) {
            const std::string texto = n == 0 ? archivos[i].ruta : fmt::format("{}#{}", archivos[i].ruta, n);
            std::string candidato = base + huella_de(texto);
            if (reclamadas.count(candidato)) continue;
            auto it = tabla.find(candidato);
            // A moved game keeps the id made from its first path. If it went from A to B and a
            // different game now lies at A, the plain id of A still belongs to the first one, so
            // the newcomer gets the id of "A#1". An unclaimed entry with this same path may be
            // reused.
            if (it != tabla.end() && nucleo::texto::minusculas(it->second.ruta) != minusculas[i]) continue;
            ids[i] = candidato;
            reclamadas.insert(std::move(candidato));
            break;
        }
    }
    return ids;
}

// Needs the ids that asignar_ids gave for these same files, in the same order. Returns whether the
// table changed, so that the caller writes the file only then.
bool guardar_fichas(TablaIds& tabla, const std::vector<JuegoEncontrado>& archivos, const std::vector<std::string>& ids,
                    std::uint64_t ahora) {
    bool cambiada = false;
    for (std::size_t i = 0; i < archivos.size(); ++i) {
        const auto& a = archivos[i];
        auto it = tabla.find(ids[i]);
        if (it != tabla.end()) {
            const Ficha& f = it->second;
            // A clock that was set back gives an age of zero instead of wrapping to a huge one.
            // While the age is under kRefrescoVisto, a file with nothing else changed leaves its
            // entry alone, which spares a write on each scan.
            const std::uint64_t edad = ahora > f.visto ? ahora - f.visto : 0;
            if (f.ruta == a.ruta && f.bytes == a.bytes && f.fecha == a.fecha && edad < kRefrescoVisto && !f.quitada) continue;
        }
        // The former paths are carried over, while quitada is left out and returns to its default:
        // a file that was found again is no longer marked.
        Ficha nueva{a.ruta, a.bytes, a.fecha, ahora, it != tabla.end() ? it->second.antes : std::vector<std::string>{}};
        tabla[ids[i]] = std::move(nueva);
        cambiada = true;
    }
    return cambiada;
}

// Returns how many entries were removed. One that no file claimed stays until it has gone unseen
// for kOlvidarTras, so games on a drive that is absent for a while keep their ids.
std::size_t podar(TablaIds& tabla, const std::vector<JuegoEncontrado>& archivos, const std::vector<std::string>& ids,
                  std::uint64_t ahora) {
    const std::unordered_set<std::string> reclamadas(ids.begin(), ids.end());
    // An unchanged collection claims every entry: then there is nothing to look up by path.
    if (std::all_of(tabla.begin(), tabla.end(), [&](const auto& par) { return reclamadas.count(par.first) > 0; }))
        return 0;
    std::unordered_set<std::string> rutas;
    for (const auto& a : archivos) rutas.insert(nucleo::texto::minusculas(a.ruta));
    return std::erase_if(tabla, [&](const auto& par) {
        const auto& [id, f] = par;
        if (reclamadas.count(id)) return false;
        const std::uint64_t edad = ahora > f.visto ? ahora - f.visto : 0;
        // An unclaimed entry whose path now belongs to a file with another id goes at once,
        // whatever its age; kept, it would compete for that path in the next scan.
        return edad >= kOlvidarTras || rutas.count(nucleo::texto::minusculas(f.ruta)) > 0;
    });
}

std::vector<Movido> tabla_movidos(const TablaIds& tabla) {
    std::vector<Movido> r;
    for (const auto& [id, f] : tabla) {
        auto actual = carpeta_de(f.ruta);
        if (!actual) continue;
        const std::string actual_norm = normalizar_carpeta(*actual);
        for (const auto& antes : f.antes) {
            auto carpeta = carpeta_de(antes);
            const std::string nombre = nombre_de(antes);
            if (!carpeta || nombre.empty()) continue;
            const std::string t = tallo(nombre);
            if (t.empty()) continue;
            std::string norm = normalizar_carpeta(*carpeta);
            // A former path in the folder the game is in now needs no redirection.
            if (norm == actual_norm) continue;
            // The prefix is the lowercase stem with its dot: "Zelda.cue" gives "zelda.", which
            // covers "Zelda.bin" beside it but not "Zelda 2.cue". The old folder is stored as a
            // comparing key, the new one with its own case, as it becomes part of a real path.
            r.push_back(Movido{id, std::move(norm), nucleo::texto::minusculas(t) + ".", carpeta_sin_final(*actual)});
        }
    }
    return r;
}

namespace {

// Call with the lock of est.ids held.
void cargar(EstadoIds& e) {
    if (e.cargada) return;
    // Set before the attempt, so loading is tried once; without a data folder the table simply
    // stays empty.
    e.cargada = true;
    const auto ruta = ruta_ids();
    if (!ruta) return;
    e.tabla = nucleo::cargar_con<TablaIds>(
                  *ruta,
                  [](const Json& j) -> nucleo::Resultado<TablaIds> {
                      if (!j.is_object()) return nucleo::fallo("no es un objeto");
                      return nucleo::json::a_registro<TablaIds>(j);
                  },
                  nucleo::SiDanado::apartar)
                  .valor;
}

}  // namespace

void reconstruir_movidos(Estado& e, const TablaIds& tabla) {
    // Built before the lock is taken, so readers in ruta_movida wait only for the swap.
    auto lista = tabla_movidos(tabla);
    auto& m = e.movidos;
    std::unique_lock g(m.m);
    m.lista = std::move(lista);
}

// Translates a path in a game's former folder to its current one. With "D:\old" left for
// "E:\games", "D:\old\Zelda.bin" gives "E:\games\Zelda.bin", keeping the name as it was asked for.
// The first matching row wins, and whether the file exists there is left to the caller.
std::optional<std::string> ruta_movida(Estado& est, const std::string& id, const std::string& ruta) {
    auto carpeta = carpeta_de(ruta);
    const std::string nombre = nombre_de(ruta);
    if (!carpeta || nombre.empty()) return std::nullopt;
    const std::string norm = normalizar_carpeta(*carpeta);
    const std::string nombre_min = nucleo::texto::minusculas(nombre);
    auto& e = est.movidos;
    std::shared_lock g(e.m);
    for (const auto& m : e.lista) {
        if (m.clave != id || m.carpeta_antes != norm || !nombre_min.starts_with(m.prefijo)) continue;
        // The separator the game's current folder is written with.
        const char sep = m.carpeta_nueva.find('\\') != std::string::npos && m.carpeta_nueva.find('/') == std::string::npos ? '\\' : '/';
        if (!m.carpeta_nueva.empty() && separador(m.carpeta_nueva.back())) return m.carpeta_nueva + nombre;
        // For a game in the root folder carpeta_nueva is empty and sep is a slash, which gives "/"
        // and the name.
        return m.carpeta_nueva + sep + nombre;
    }
    return std::nullopt;
}

std::vector<std::string> argumentos(const EmuladorInstalado& e, const JuegoEncontrado& archivo, const Ajustes& ajustes) {
    const auto* fila = emulador_por_id(e.id);
    if (fila && fila->arranque == ModoArranque::PorNucleo) {
        auto nucleo = nucleo_elegido(e, archivo.sistema, ajustes);
        // With no core chosen, the emulator gets the game alone.
        if (!nucleo) return {archivo.ruta};
        // The first folder that holds the core; a Windows build's own folder when none does.
        const auto carpetas = carpetas_nucleos(fs::path(e.exe));
        // Used when no folder holds the core, so the command line is still complete. It relies on
        // carpetas_nucleos returning at least one folder.
        fs::path core = carpetas.front().carpeta / (*nucleo + std::string(carpetas.front().sufijo));
        for (const auto& [carpeta, sufijo] : carpetas) {
            const fs::path c = carpeta / (*nucleo + std::string(sufijo));
            std::error_code ec;
            // With the error code, a folder that cannot be read counts as lacking the core instead
            // of throwing in the middle of a scan.
            if (fs::exists(c, ec)) {
                core = c;
                break;
            }
        }
        return {"-L", core.string(), archivo.ruta};
    }
    if (fila && fila->arranque == ModoArranque::ConArgumentos) {
        std::vector<std::string> r(fila->argumentos.begin(), fila->argumentos.end());
        r.push_back(archivo.ruta);
        return r;
    }
    return {archivo.ruta};
}

std::string direccion_portada(const std::string& sistema, const std::string& nombre) {
    // Replacing comes before encoding; the other way round "&" would already be "%26" and escape
    // the replacement. "Ratchet & Clank" turns into "Ratchet _ Clank" and then
    // "Ratchet%20_%20Clank".
    std::string limpio = nombre;
    for (auto& c : limpio)
        if (std::string_view("&*/:`<>?\\|\"").find(c) != std::string_view::npos) c = '_';
    return host_portadas() + codificar_url(sistema) + "/Named_Boxarts/" + codificar_url(limpio) + ".png";
}

// Does not read the file, so the table is empty until a scan or one of the two functions below has
// loaded it. The copy lets callers go through it without holding the lock.
TablaIds tabla_ids(Estado& est) {
    auto& e = est.ids;
    std::lock_guard g(e.m);
    return e.tabla;
}

TablaIds tabla_ids_cargada(Estado& est) {
    auto& e = est.ids;
    std::lock_guard g(e.m);
    cargar(e);
    return e.tabla;
}

// cambio edits a copy and says whether it changed anything. On false, or when the write fails, the
// table in memory stays as it was. It runs with the lock held, so a slow one keeps other users of
// the table waiting.
nucleo::Resultado<void> cambiar_ids(Estado& est, const std::function<bool(TablaIds&)>& cambio) {
    auto& e = est.ids;
    std::lock_guard g(e.m);
    cargar(e);
    TablaIds nueva = e.tabla;
    if (!cambio(nueva)) return nucleo::hecho();
    const auto ruta = ruta_ids();
    if (!ruta) return nucleo::fallo_traducible("No se encuentra la carpeta de datos", {});
    // The file goes first and memory after it, so a change reported as failed is not in effect
    // until the next start either.
    if (auto r = nucleo::escribir_atomico(*ruta, escribir_ids(nueva)); !r) {
        nucleo::diag("emuvyr", "{} sin guardar: {}", kArchivoIds, r.mensaje());
        return r;
    }
    e.tabla = std::move(nueva);
    reconstruir_movidos(est, e.tabla);
    return nucleo::hecho();
}

void mover_ficha(Ficha& f, const JuegoEncontrado& archivo, std::uint64_t ahora) {
    // Has to come before f.ruta is replaced, as mover reads the old path from it. A change of case
    // alone is not a move.
    if (nucleo::texto::minusculas(f.ruta) != nucleo::texto::minusculas(archivo.ruta)) mover(f, archivo.ruta);
    f.ruta = archivo.ruta;
    f.bytes = archivo.bytes;
    f.fecha = archivo.fecha;
    f.visto = ahora;
    f.quitada = false;
}

namespace {

// Names and covers found earlier; the games still to name go to the names thread.
// `escaneados` holds each game's file as the walk just saw it, in the same order.
void pasada_nombres(Estado& est, std::vector<biblioteca::Juego>& juegos, const std::vector<Escaneado>& escaneados) {
    const auto mapa = nombres::mapa_nombres(est);
    std::vector<nombres::RefJuego> cola;
    // Per system, not per game: whether it has lists at all, and their date (a look at a file).
    struct Listas {
        bool hay = false;
        std::uint64_t fecha = 0;
    };
    std::map<std::string, Listas, std::less<>> listas;
    auto listas_de = [&](const std::string& sistema) -> Listas& {
        auto it = listas.find(sistema);
        if (it == listas.end()) {
            const bool hay = !nombres::fuentes_de(sistema).empty();
            it = listas.emplace(sistema, Listas{hay, hay ? nombres::fecha_lista(sistema) : 0}).first;
        }
        return it->second;
    };
    for (std::size_t i = 0; i < juegos.size(); ++i) {
        auto& j = juegos[i];
        auto sistema = nombres::sistema_de_id(j.id);
        if (!sistema || !listas_de(*sistema).hay) continue;
        const auto bytes = escaneados[i].juego.bytes, fecha = escaneados[i].juego.fecha;
        auto it = mapa.find(j.id);
        // A result found by serial holds even if the file changed; any other holds only while size
        // and time are those it was made from.
        if (it == mapa.end() || !(it->second.por_serie || (it->second.bytes == bytes && it->second.fecha == fecha))) {
            cola.push_back({j.id, j.id_tienda});
            continue;
        }
        // An entry without a name is a finished search that found nothing. It is queued again only
        // when the system's list is dated later than its lista, or when its v is 0: with lista 100
        // and a list of 200 the game is tried again, with a list of 100 it is not.
        const auto& h = it->second;
        if (h.nombre && h.sistema) {
            // The added extension makes the last dot its own, so the one in a title such as "Dr.
            // Mario" is not taken for the start of an extension.
            j.nombre = nombres::nombre_de_archivo(fs::path(*h.nombre + ".x"));
            j.portada = direccion_portada(*h.sistema, *h.nombre);
        } else if (!(h.lista >= listas_de(*sistema).fecha && h.v != 0)) {
            cola.push_back({j.id, j.id_tienda});
        }
    }
    // The queued games keep, in this result, the name the scan gave them.
    if (!cola.empty()) (void)nombres::arrancar_nombres(est, std::move(cola));
}

}  // namespace

std::vector<biblioteca::Juego> escanear(const std::shared_ptr<const Vecinos>& app) {
    arrancar(app);
    Estado& est = *app->estado;
    const Ajustes ajustes = leer_ajustes(est);
    // Leaves before the id table is touched: a scan with no files would claim no entry, and podar
    // would drop those past their age.
    if (ajustes.carpetas.empty()) return {};
    const auto instalados = buscar_emuladores(est, false);
    leer_cache(est);
    std::vector<Escaneado> escaneados;
    std::unordered_set<std::string> vistos;
    for (const auto& carpeta : ajustes.carpetas)
        for (auto& j : juegos_en_carpeta(est, fs::path(carpeta))) {
            // Folders that repeat or contain each other yield the same file more than once. The
            // first wins; a second would find its id already claimed and be given another.
            if (!vistos.insert(nucleo::texto::minusculas(j.ruta)).second) continue;
            auto e = emulador_para_consola(j.sistema, ajustes, instalados);
            // A game without an emulator to run it is left out, but its entry in the id table
            // lasts until it has gone unseen for kOlvidarTras.
            if (!e) continue;
            escaneados.push_back({std::move(j), std::move(*e)});
        }
    std::vector<JuegoEncontrado> archivos;
    archivos.reserve(escaneados.size());
    for (const auto& s : escaneados) archivos.push_back(s.juego);

    // Read before the id table's lock: the identification cache has a lock of its own.
    std::map<std::string, nombres::Guardada> claves;
    std::vector<std::string> ids;
    {
        auto& e = est.ids;
        std::lock_guard g(e.m);
        cargar(e);
        // A time before 1970 counts as zero; cast directly, it would become a huge number and make
        // every entry look old enough to forget.
        const std::uint64_t ahora = static_cast<std::uint64_t>(std::max<std::int64_t>(0, nucleo::reloj::segundos_utc()));
        claves = nombres::cache_claves(est);
        // asignar_ids goes first because it compares against the old paths that guardar_fichas
        // overwrites. podar goes last, so an entry long unseen can still be matched to a moved
        // file before it is forgotten.
        ids = asignar_ids(est.identificadores, e.tabla, archivos, claves);
        const bool guardadas = guardar_fichas(e.tabla, archivos, ids, ahora);
        const bool podadas = podar(e.tabla, archivos, ids, ahora) > 0;
        // A failed write is only logged: the ids just given stay in memory and the scan goes on.
        if (guardadas || podadas)
            if (auto ruta = ruta_ids())
                if (auto r = nucleo::escribir_atomico(*ruta, escribir_ids(e.tabla)); !r)
                    nucleo::diag("emuvyr", "{} sin guardar: {}", kArchivoIds, r.mensaje());
        // Done while the id table is still locked, so no other change can slip in between and
        // leave the list behind the table.
        reconstruir_movidos(est, e.tabla);
    }

    std::vector<biblioteca::Juego> juegos;
    juegos.reserve(escaneados.size());
    // A handful of emulators serve every game: each one's folder is worked out once.
    std::map<std::string, fs::path, std::less<>> carpetas_exe;
    for (std::size_t i = 0; i < escaneados.size(); ++i) {
        const auto& s = escaneados[i];
        biblioteca::Juego j;
        j.id = ids[i];
        j.tienda = biblioteca::Tienda::emuvyr;
        // The path changes when the game moves, while j.id stays the same.
        j.id_tienda = s.juego.ruta;
        j.nombre = s.juego.nombre;
        // A disc of tracks takes the room of all of them, not of its sheet.
        j.tamano = tamano_juego(fs::path(s.juego.ruta), s.juego.bytes);
        j.instalado = true;
        const fs::path exe(s.emulador.exe);
        auto c = carpetas_exe.find(s.emulador.exe);
        if (c == carpetas_exe.end())
            c = carpetas_exe.emplace(s.emulador.exe, exe.has_parent_path() ? exe.parent_path() : fs::path()).first;
        j.lanzador = biblioteca::Ejecutable{exe, c->second, argumentos(s.emulador, s.juego, ajustes)};
        juegos.push_back(std::move(j));
    }
    guardar_cache(est);
    // Runs once the id table's lock is released and the games are filled in, since it replaces the
    // names and covers set so far.
    pasada_nombres(est, juegos, escaneados);
    return juegos;
}

}  // namespace emuvyr::movidos
