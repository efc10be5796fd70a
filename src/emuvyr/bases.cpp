/*
 * Finds the listed names of emulated games in the DAT lists of libretro-database. A background run
 * started by arrancar_nombres goes through the games in hilo_nombres: indice_de supplies the index
 * of a game's system, fetching missing or old lists and parsing them with anadir_dat, and
 * emparejar looks the game up in it. Results gather in a map in the area's state, which
 * base_nombres and mapa_nombres read and the run saves at its end. The indices and the name map
 * have a lock each; downloading, parsing and matching run with neither held.
 */
#include "emuvyr/bases.hpp"

#include <fmt/core.h>

#include <array>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <system_error>

#include "emuvyr/huellas.hpp"
#include "emuvyr/archivos_datos.hpp"
#include "emuvyr/estado_area.hpp"
#include "emuvyr/identificadores.hpp"
#include "emuvyr/region.hpp"
#include "emuvyr_config.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"

namespace emuvyr::nombres {

namespace fs = std::filesystem;

namespace {

// Order matters within a system, because a row's position among its system's rows becomes the
// number in the local file name. gc_wii has two rows, so GameCube is stored as gc_wii-0.dat and
// Wii as gc_wii-1.dat; swapping them would read each stored file as the other list. Earlier rows
// also win when two lists give the same serial or CRC.
constexpr FuenteDat kFuentes[] = {
    {"ps1", "redump", "Sony - PlayStation"},
    {"ps2", "redump", "Sony - PlayStation 2"},
    {"psp", "redump", "Sony - PlayStation Portable"},
    {"gc_wii", "redump", "Nintendo - GameCube"},
    {"gc_wii", "redump", "Nintendo - Wii"},
    {"nes", "no-intro", "Nintendo - Nintendo Entertainment System"},
    {"snes", "no-intro", "Nintendo - Super Nintendo Entertainment System"},
    {"n64", "no-intro", "Nintendo - Nintendo 64"},
    {"gb", "no-intro", "Nintendo - Game Boy"},
    {"gbc", "no-intro", "Nintendo - Game Boy Color"},
    {"gba", "no-intro", "Nintendo - Game Boy Advance"},
    {"nds", "no-intro", "Nintendo - Nintendo DS"},
    {"megadrive", "no-intro", "Sega - Mega Drive - Genesis"},
    {"mastersystem", "no-intro", "Sega - Master System - Mark III"},
    {"gamegear", "no-intro", "Sega - Game Gear"},
};

// Under the map's lock.
void cargar(MapaNombres& n) {
    if (n.cargado) return;
    // Set before the read, so a file that cannot be read is tried once and leaves the map empty.
    // Whoever touches the map loads it first: a load after an insert would replace what was
    // inserted.
    n.cargado = true;
    if (const auto ruta = ruta_nombres()) n.mapa = leer_base(*ruta);
}

std::string_view recortar_ascii(std::string_view s) {
    const auto es = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!s.empty() && es(s.front())) s.remove_prefix(1);
    while (!s.empty() && es(s.back())) s.remove_suffix(1);
    return s;
}

bool alfanumerico_ascii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string mayusculas_ascii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return r;
}

// Reads hexadecimal in either case after an optional plus sign: "ff" gives 255. The range is
// tested after each digit, so `v` stays below 2^36 and cannot overflow; "100000000" is refused at
// its ninth digit, while leading zeros do no harm.
std::optional<std::uint32_t> hex32(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        v = v * 16 + static_cast<std::uint64_t>(d);
        if (v > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
}

// Expects a list's name such as "Nintendo - Wii", not a system id: the search is case-sensitive,
// so "gc_wii" gives false.
bool es_gc_wii(std::string_view base) {
    return base.find("GameCube") != std::string_view::npos || base.find("Wii") != std::string_view::npos;
}

std::optional<std::uint64_t> fecha_de(const fs::path& ruta) {
    auto tf = partidas::tamano_y_fecha_propios(ruta);
    if (!tf) return std::nullopt;
    return tf->fecha;
}

// What one run remembers: the DAT files whose download failed, never asked again in the run.
struct Corrida {
    Estado& estado;
    std::set<std::string> fallidas;
    std::set<std::string> sin_listas;  // systems none of whose lists could be read: not looked at again
    std::stop_token parada;
};

// Returns the reason to refuse a downloaded file, or nothing to accept it. A list has to begin
// with the ten letters "clrmamepro", so an error page delivered in its place is turned down.
std::optional<std::string> comprobar_dat(const fs::path& tmp) {
    std::ifstream f(tmp, std::ios::binary);
    char inicio[10] = {};
    f.read(inicio, sizeof inicio);
    std::error_code ec;
    const auto bytes = fs::file_size(tmp, ec);
    if (ec || bytes <= 9 || f.gcount() < 10 || std::string_view(inicio, 10) != "clrmamepro")
        return std::string("no es una lista de juegos");
    return std::nullopt;
}

// Downloads the file when it is missing or a month old; the old file stays in use otherwise.
void poner_al_dia(const FuenteDat& f, const fs::path& local, Corrida& corrida) {
    const auto fecha = fecha_de(local);
    const std::int64_t ahora = nucleo::reloj::segundos_utc();
    // A time in the future is not trusted; one before 1970 reads as 0, as old as can be.
    if (fecha && static_cast<std::int64_t>(*fecha) <= ahora && ahora - static_cast<std::int64_t>(*fecha) < kEdadDat) return;
    const std::string nombre = local.filename().string();
    if (corrida.fallidas.contains(nombre)) return;
    // With no host nothing is downloaded, and a list already on disk is used however old it is.
    if (host_bases().empty()) return;
    nucleo::http::Descarga d;
    d.url = direccion_dat(f);
    d.destino = local;
    d.tamano_maximo = kDatMaximo;
    d.tiempo_total = std::chrono::seconds(60);
    d.comprobar = comprobar_dat;
    d.parada = corrida.parada;
    if (auto r = nucleo::http::descargar(d); !r) {
        nucleo::diag("emuvyr", "{} sin descargar: {}", nombre, r.mensaje());
        corrida.fallidas.insert(nombre);
        return;
    }
    // A new list drops the cached indices of all systems; each is built again from its files when
    // next asked for. An index already handed out stays valid, since its holder shares ownership.
    auto& c = corrida.estado.bases;
    std::lock_guard g(c.m);
    c.mapa.clear();
}

// Null when there is no data folder or none of the system's lists can be read. The lock is taken
// only to look up and to store, so a slow download does not hold up other users of the cache. The
// age of the lists is checked while building, not when a cached index is returned.
std::shared_ptr<const BaseDat> indice_de(const std::string& sistema, Corrida& corrida) {
    {
        auto& c = corrida.estado.bases;
        std::lock_guard g(c.m);
        if (auto it = c.mapa.find(sistema); it != c.mapa.end()) return it->second;
    }
    if (corrida.sin_listas.contains(sistema)) return nullptr;
    const auto bd = ruta_bd();
    if (!bd) return nullptr;
    auto indice = std::make_shared<BaseDat>();
    int leidos = 0;
    const auto fuentes = fuentes_de(sistema);
    for (std::size_t i = 0; i < fuentes.size(); ++i) {
        const fs::path local = *bd / fmt::format("{}-{}.dat", sistema, i);
        poner_al_dia(fuentes[i], local, corrida);
        std::ifstream f(local, std::ios::binary);
        if (!f) continue;
        std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (f.bad()) continue;
        anadir_dat(*indice, nucleo::utf8::con_sustitucion(texto), fuentes[i].base);
        ++leidos;
    }
    // One readable list is enough for an index. With none, the system is given up for this run
    // only, because `sin_listas` lives in the run's own record.
    if (leidos == 0) {
        corrida.sin_listas.insert(sistema);
        return nullptr;
    }
    auto& c = corrida.estado.bases;
    std::lock_guard g(c.m);
    c.mapa[sistema] = indice;
    return indice;
}

// Tries the serial, then the CRC, then the title, and the first hit wins. `por_serie` is true only
// for a serial hit. An entry found by serial or CRC points into `indice`, so the caller must keep
// the index alive while using the result.
const Entrada* emparejar(const BaseDat& indice, const std::string& sistema, const fs::path& ruta, const Identidad* ident,
                         bool& por_serie) {
    por_serie = false;
    if (ident && ident->serie) {
        std::string_view s = *ident->serie;
        // The index holds four-character codes for these discs, so a longer serial is cut to
        // match: "GALE01" becomes "GALE". For the other systems, dropping punctuation makes
        // "SLUS_005.94" equal the key "SLUS00594" that normalizar_serie makes from "SLUS-00594".
        if (sistema == "gc_wii") s = s.substr(0, 4);
        std::string clave;
        for (char c : s)
            if (alfanumerico_ascii(c)) clave.push_back(c);
        if (auto it = indice.series.find(mayusculas_ascii(clave)); it != indice.series.end()) {
            por_serie = true;
            return &it->second;
        }
    }
    if (!indice.crcs.empty()) {
        std::vector<std::uint32_t> crcs;
        if (ident) crcs = ident->crc;
        // The game file is read only when the identity brought no CRC and the index has some to
        // compare with. Both the whole file and the data from sin_cabecera are tried, as a dump
        // may carry a header that the listed CRC leaves out.
        if (crcs.empty()) {
            if (auto datos = leer_rom(ruta)) crcs = {crc32(*datos), crc32(sin_cabecera(sistema, *datos))};
        }
        for (auto c : crcs)
            if (auto it = indice.crcs.find(c); it != indice.crcs.end()) return &it->second;
    }
    const std::string clave = clave_titulo_dat(nombre_de_archivo(ruta));
    if (clave.empty()) return nullptr;
    const auto it = indice.titulos.find(clave);
    if (it == indice.titulos.end()) return nullptr;
    // Several listed games can share a title key, so the region written in the file's own name
    // chooses among them. Only the last extension is cut: "Juego (Europe).iso" is read as "Juego
    // (Europe)".
    std::string propio = nucleo::utf8::con_sustitucion(ruta.filename().string());
    if (const auto punto = propio.rfind('.'); punto != std::string::npos) propio.resize(punto);
    return elegir_por_region(it->second, region::region_de_texto(propio));
}

}  // namespace

const std::span<const FuenteDat> FUENTES_DAT{kFuentes};

std::vector<FuenteDat> fuentes_de(std::string_view sistema) {
    std::vector<FuenteDat> r;
    for (const auto& f : kFuentes)
        if (f.sistema == sistema) r.push_back(f);
    return r;
}

std::optional<fs::path> ruta_bd() {
    auto d = nucleo::carpeta_datos();
    if (!d) return std::nullopt;
    return *d / kCarpetaBases;
}

std::optional<fs::path> ruta_nombres() { return nucleo::ruta_datos(kArchivoNombres); }

// Looks at the system's first list only; 0 means that it is missing or unreadable.
std::uint64_t fecha_lista(std::string_view sistema) {
    const auto bd = ruta_bd();
    if (!bd) return 0;
    return fecha_de(*bd / fmt::format("{}-0.dat", sistema)).value_or(0);
}

// The environment variable replaces the built-in host. Trailing slashes are removed because
// direccion_dat adds its own, and an empty result turns downloads off in poner_al_dia.
std::string host_bases() {
    std::string h = kEmuvyrBases;
    if (auto v = plataforma::entorno()->variable("KESTRUN_EMUVYR_BASES")) h = *v;
    while (!h.empty() && h.back() == '/') h.pop_back();
    return h;
}

// Only spaces are escaped, which is enough for the names in `kFuentes`: "Nintendo - Wii" becomes
// "Nintendo%20-%20Wii". A name with other reserved characters would need more.
std::string direccion_dat(const FuenteDat& f) {
    std::string base;
    for (char c : f.base) {
        if (c == ' ') base += "%20";
        else base.push_back(c);
    }
    return fmt::format("{}/libretro/libretro-database/master/metadat/{}/{}.dat", host_bases(), f.carpeta, base);
}

// Brings a serial to the form used as a key in the index: the part before any slash, in upper
// case. Ordinary serials keep only letters and digits and need at least four of them, so
// "slus-00594" gives "SLUS00594".
std::optional<std::string> normalizar_serie(std::string_view serie, bool gc_wii) {
    std::string_view s = recortar_ascii(nucleo::texto::recortar(serie));
    if (const auto barra = s.find('/'); barra != std::string_view::npos) s = s.substr(0, barra);
    const std::string mayus = mayusculas_ascii(s);
    // The code is the part right after DOL or RVL: "DL-DOL-GALE-USA" splits into DL, DOL, GALE and
    // USA and gives "GALE". A following part that is missing or not four characters long gives
    // nothing, as does a serial with neither mark.
    if (gc_wii) {
        std::vector<std::string_view> partes;
        std::string_view resto = mayus;
        for (;;) {
            const auto g = resto.find('-');
            partes.push_back(resto.substr(0, g));
            if (g == std::string_view::npos) break;
            resto.remove_prefix(g + 1);
        }
        for (std::size_t i = 0; i < partes.size(); ++i) {
            if (partes[i] != "DOL" && partes[i] != "RVL") continue;
            if (i + 1 < partes.size() && partes[i + 1].size() == 4) return std::string(partes[i + 1]);
            return std::nullopt;
        }
        return std::nullopt;
    }
    std::string r;
    for (char c : mayus)
        if (alfanumerico_ascii(c)) r.push_back(c);
    if (r.size() < 4) return std::nullopt;
    return r;
}

// Adds one list to an index that may already hold others. It reads line by line and remembers the
// current game's name, so serials and CRCs count only after that game's name line.
void anadir_dat(BaseDat& indice, std::string_view texto, std::string_view base) {
    const bool gc = es_gc_wii(base);
    bool en_juego = false;
    std::optional<std::string> nombre;
    static constexpr std::string_view kNombre = "name \"";
    static constexpr std::string_view kSerie = "serial \"";
    // The bound includes `texto.size()` so that a last line without a line break is handled too;
    // `i` then moves past the end and the loop stops.
    for (std::size_t i = 0; i <= texto.size();) {
        const std::size_t fin = std::min(texto.find('\n', i), texto.size());
        std::string_view linea = texto.substr(i, fin - i);
        i = fin + 1;
        if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
        linea = nucleo::texto::recortar(linea);
        if (linea.starts_with("game (")) {
            en_juego = true;
            // Without this, a rom line that came before the new game's name would be credited to
            // the previous game.
            nombre.reset();
            continue;
        }
        if (!en_juego || linea.size() < 6) continue;
        if (linea.starts_with(kNombre)) {
            std::string_view n = linea.substr(kNombre.size());
            n = n.substr(0, n.find('"'));
            nombre = std::string(n);
            const std::string clave = clave_titulo_dat(*nombre);
            if (!clave.empty()) {
                // A title key keeps a list of entries, where serials and CRCs keep one each. The
                // same game name is added once even if several lists carry it.
                auto& lista = indice.titulos[clave];
                if (std::none_of(lista.begin(), lista.end(), [&](const Entrada& e) { return e.juego == *nombre; }))
                    lista.push_back({*nombre, std::string(base)});
            }
            continue;
        }
        if (!nombre) continue;
        const bool rom = linea.starts_with("rom (");
        if (rom || linea.starts_with(kSerie)) {
            if (const auto p = linea.find(kSerie); p != std::string_view::npos) {
                std::string_view lista = linea.substr(p + kSerie.size());
                lista = lista.substr(0, lista.find('"'));
                // One serial field may hold several, separated by commas: "SLUS-00594, SLUS-00776"
                // yields two keys for the same game. try_emplace leaves a key that is already
                // there, so the first game listed keeps it.
                for (std::size_t k = 0; k <= lista.size();) {
                    const std::size_t coma = std::min(lista.find(',', k), lista.size());
                    if (auto s = normalizar_serie(lista.substr(k, coma - k), gc))
                        indice.series.try_emplace(std::move(*s), Entrada{*nombre, std::string(base)});
                    k = coma + 1;
                }
            }
        }
        if (rom) {
            // Walks the words of the rom line and takes the one right after the bare word "crc";
            // for "crc 1A2B3C4D" that is 0x1A2B3C4D. The walk ends there whether or not the value
            // parses.
            bool tras_crc = false;
            for (std::size_t k = 0; k < linea.size();) {
                while (k < linea.size() && (linea[k] == ' ' || linea[k] == '\t')) ++k;
                const std::size_t f = std::min(linea.find_first_of(" \t", k), linea.size());
                if (f == k) break;
                const std::string_view palabra = linea.substr(k, f - k);
                k = f;
                if (tras_crc) {
                    if (auto v = hex32(palabra)) indice.crcs.try_emplace(*v, Entrada{*nombre, std::string(base)});
                    break;
                }
                tras_crc = palabra == "crc";
            }
        }
    }
}

namespace {

using nucleo::json::campo;
using nucleo::json::requerido;

constexpr std::array kCamposHallado{
    campo<&Hallado::bytes>("bytes", requerido),
    campo<&Hallado::fecha>("fecha", requerido),
    campo<&Hallado::lista>("lista", requerido),
    campo<&Hallado::nombre>("nombre"),
    campo<&Hallado::sistema>("sistema"),
    campo<&Hallado::por_serie>("por_serie"),
    campo<&Hallado::v>("v"),
};

}  // namespace

void to_json(Json& j, const Hallado& h) { nucleo::json::escribir_campos(j, h, kCamposHallado); }

void from_json(const Json& j, Hallado& h) { nucleo::json::leer_campos(j, h, kCamposHallado); }

std::map<std::string, Hallado> leer_base(const fs::path& ruta) {
    return nucleo::cargar_registro<std::map<std::string, Hallado>>(ruta).valor;
}

std::optional<std::string> base_nombres(Estado& e, const std::string& id) {
    auto& n = e.nombres;
    std::lock_guard g(n.m);
    cargar(n);
    const auto it = n.mapa.find(id);
    if (it == n.mapa.end()) return std::nullopt;
    return it->second.nombre;
}

// Returns a copy, so the caller can go through it without the lock while a run adds names.
std::map<std::string, Hallado> mapa_nombres(Estado& e) {
    auto& n = e.nombres;
    std::lock_guard g(n.m);
    cargar(n);
    return n.mapa;
}

void hilo_nombres(Estado& est, const std::vector<RefJuego>& juegos, std::stop_token parada) {
    const auto identidades = identificar(est, juegos);
    Corrida corrida{est, {}, {}, {}};
    corrida.parada = parada;
    bool alguno = false;
    for (const auto& j : juegos) {
        // A stop ends the matching but not the function: the names found so far are still saved
        // below.
        if (parada.stop_requested()) break;
        const auto sistema = sistema_de_id(j.id);
        // Games of systems without a list get no record, and neither do those whose index could
        // not be built.
        if (!sistema || fuentes_de(*sistema).empty()) continue;
        const auto indice = indice_de(*sistema, corrida);
        if (!indice) continue;
        const fs::path ruta(j.ruta);
        const auto tf = partidas::tamano_y_fecha_propios(ruta).value_or(partidas::TamanoFecha{});
        const auto it = identidades.find(j.id);
        bool por_serie = false;
        const Entrada* e = emparejar(*indice, *sistema, ruta, it == identidades.end() ? nullptr : &it->second, por_serie);
        // A game without a match is recorded too, with the size and time of its file (0 when
        // unreadable) and the date of the list. That date is read after indice_de, so it already
        // reflects a list downloaded in this run.
        Hallado h;
        h.bytes = tf.bytes;
        h.fecha = tf.fecha;
        h.lista = fecha_lista(*sistema);
        if (e) {
            h.nombre = e->juego;
            h.sistema = e->base;
            alguno = true;
        }
        h.por_serie = por_serie;
        h.v = 1;
        auto& n = est.nombres;
        std::lock_guard g(n.m);
        cargar(n);
        n.mapa[j.id] = std::move(h);
    }
    {
        auto& n = est.nombres;
        std::lock_guard g(n.m);
        cargar(n);
        // The whole map is written, not just this run's games, so records from earlier runs
        // survive.
        if (const auto ruta = ruta_nombres()) {
            Json todo = Json::object();
            for (const auto& [id, h] : n.mapa) nucleo::json::anadir_nueva(todo, id, Json(h));
            if (auto r = nucleo::guardar_json(*ruta, todo, nucleo::json::Formato::compacto); !r)
                nucleo::diag("emuvyr", "{} sin guardar: {}", kArchivoNombres, r.mensaje());
        }
    }
    est.hilo_nombres.activo.store(false);
    // Sent only when this run matched at least one game; a run without matches saves its records
    // silently.
    if (alguno) nucleo::emitir("emuvyr_nombres", Json(nullptr));
}

bool arrancar_nombres(Estado& e, std::vector<RefJuego> juegos) {
    if (juegos.empty()) return false;
    auto& h = e.hilo_nombres;
    // The exchange tests and sets in one step, so of two callers arriving together only one goes
    // on to start a run.
    if (h.activo.exchange(true)) return false;
    nucleo::Hilo anterior;
    {
        std::lock_guard g(h.m);
        // Moved out under the lock but stopped after releasing it: the outgoing thread takes `h.m`
        // in AlSalir, so waiting for it with the lock held would deadlock.
        anterior = std::move(h.hilo);
    }
    // The last run has cleared its flag: it is on its way out.
    anterior.parar();
    std::lock_guard g(h.m);
    // Set before the thread exists, so esperar_nombres cannot take a run that is just starting for
    // a finished one.
    h.corriendo = true;
    // The thread owns its list of games but holds `e` by reference, so the state must outlive it.
    h.hilo = nucleo::Hilo("emuvyr-nombres", [&e, juegos = std::move(juegos)](std::stop_token parada) {
        auto& yo = e.hilo_nombres;
        struct AlSalir {
            HiloNombres& h;
            ~AlSalir() {
                h.activo.store(false);
                {
                    // `corriendo` changes under the mutex esperar_nombres waits with, so the
                    // wake-up cannot slip in between its test and its sleep.
                    std::lock_guard g(h.m);
                    h.corriendo = false;
                }
                h.cv.notify_all();
            }
        } al_salir{yo};
        hilo_nombres(e, juegos, parada);
    });
    return true;
}

bool hilo_activo(Estado& e) { return e.hilo_nombres.activo.load(); }

// True as soon as no run is going, at once if there is none; false when `limite` passes first. It
// only waits and does not ask the run to stop.
bool esperar_nombres(Estado& e, std::chrono::milliseconds limite) {
    auto& h = e.hilo_nombres;
    std::unique_lock l(h.m);
    return h.cv.wait_for(l, limite, [&] { return !h.corriendo; });
}

}  // namespace emuvyr::nombres
