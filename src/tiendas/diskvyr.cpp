/*
 * Builds the disk page's picture: the folders that hold games, what else lies beside them, the
 * size stored for each and the room left on their drives. estado loads the stored measures, has
 * ajustar take nested folders out of the ones around them, walks the folders given by
 * carpetas_biblioteca, and estado_json turns the result into JSON. Sizes are not measured here, so
 * a folder with no stored measure shows null. Paths are matched through ruta_comparable, which
 * also forms the key used to look up a measure.
 */
#include "tiendas/diskvyr.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_map>

#include <fmt/core.h>

#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/identidad.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/unidades.hpp"
#include "tiendas/carpetas.hpp"
#include "tiendas/steam.hpp"

namespace diskvyr {

namespace fs = std::filesystem;

namespace {

using biblioteca::Tienda;
using tiendas::carpetas::carpeta_del_juego;
using tiendas::carpetas::carpetas_biblioteca;
using tiendas::carpetas::dentro_de_biblioteca;
using tiendas::carpetas::es_biblioteca;
using tiendas::carpetas::padre;
using tiendas::carpetas::sin_final;
using nucleo::texto::empieza_por;
using nucleo::texto::termina_en;

constexpr std::string_view kComunSteam = "/steamapps/common/";
// These names and the prefixes below count only inside a Steam "common" folder and are compared
// with the lower-cased folder name.
constexpr std::array<std::string_view, 4> kSteamExactos = {"steamworks shared", "steamvr", "steam controller configs",
                                                           "steamlinuxruntime"};
constexpr std::array<std::string_view, 3> kSteamPrefijos = {"proton", "steam linux runtime", "steamlinuxruntime"};
constexpr std::array<std::string_view, 9> kLanzadores = {"launcher", "social club", "riot client", "directxredist",
                                                         "epic online services", "launcher helper",
                                                         "ubisoft game launcher", "ea desktop", "battle.net"};
// A folder under steamapps and the type given to what is found in it. estado tests for the same
// three types when it swaps an app id for a title, so a new row needs its type added there too.
struct CacheSteam {
    std::string_view carpeta;
    std::string_view tipo;
};
constexpr std::array<CacheSteam, 3> kCachesSteam = {{{"workshop/content/", "workshop"},
                                                     {"shadercache/", "shadercache"},
                                                     {"downloading/", "descarga"}}};

template <std::size_t N>
bool entre(std::string_view x, const std::array<std::string_view, N>& lista) {
    return std::find(lista.begin(), lista.end(), x) != lista.end();
}

bool solo_digitos(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string nombre_de(const fs::path& p) { return nucleo::utf8::con_sustitucion(p.filename().string()); }

bool es_directorio(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// A folder of a listing that is a real folder, not a link to one.
struct Sub {
    fs::path ruta;
    std::string nombre;
};
std::vector<Sub> subcarpetas(const fs::path& carpeta) {
    std::vector<Sub> r;
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec), fin;
    // A folder that cannot be opened gives an empty list, and an error midway ends the listing
    // with what was gathered so far; nothing is thrown.
    for (; !ec && it != fin; it.increment(ec)) {
        std::error_code e2;
        // symlink_status looks at the entry itself, where status would follow a link and report
        // its target as a folder.
        auto st = it->symlink_status(e2);
        if (e2 || st.type() != fs::file_type::directory) continue;
        r.push_back({it->path(), nombre_de(it->path())});
    }
    return r;
}

bool es_archivo(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// A compatibility tool or runtime as Steam and the other launchers install them: its manifest says so.
bool es_herramienta(const fs::path& carpeta) {
    return es_archivo(carpeta / "toolmanifest.vdf") || es_archivo(carpeta / "compatibilitytool.vdf");
}

// A Wine prefix: a Windows drive and the registry or the drive links beside it.
bool es_prefijo(const fs::path& carpeta) {
    return es_directorio(carpeta / "drive_c") && (es_archivo(carpeta / "system.reg") || es_directorio(carpeta / "dosdevices"));
}

// A prefix, or a folder of prefixes (as the launchers that keep one per game leave them beside the
// games); only the first subfolders are looked into.
bool guarda_prefijos(const fs::path& carpeta) {
    if (es_prefijo(carpeta)) return true;
    // Bounds the disk work in a folder with many children. The count is checked after the test, so
    // the 32nd subfolder is still looked into.
    constexpr std::size_t kMirados = 32;
    std::size_t n = 0;
    for (const auto& s : subcarpetas(carpeta)) {
        if (es_prefijo(s.ruta) || es_prefijo(s.ruta / "pfx")) return true;
        if (++n == kMirados) break;
    }
    return false;
}

std::vector<std::string> nombres_archivos(const fs::path& carpeta) {
    std::vector<std::string> r;
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec), fin;
    for (; !ec && it != fin; it.increment(ec)) {
        std::error_code e2;
        if (it->is_regular_file(e2)) r.push_back(it->path().filename().string());
    }
    return r;
}

// An empty file gives an empty text rather than nothing, since only a read error on the file
// itself is tested after the copy.
std::optional<std::string> leer_texto(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return std::nullopt;
    std::ostringstream o;
    o << f.rdbuf();
    if (f.bad()) return std::nullopt;
    return nucleo::utf8::con_sustitucion(o.str());
}

// The "installdir" of every appmanifest beside a Steam "common" folder, lower-cased.
std::set<std::string> nombres_instalados(const fs::path& steamapps) {
    std::set<std::string> r;
    for (const auto& n : nombres_archivos(steamapps)) {
        if (!empieza_por(nucleo::texto::minusculas(n), "appmanifest_")) continue;
        auto texto = leer_texto(steamapps / n);
        if (!texto) continue;
        std::string_view t = *texto;
        std::size_t i = 0;
        while (i <= t.size()) {
            std::size_t fin = t.find('\n', i);
            if (fin == std::string_view::npos) fin = t.size();
            std::string_view linea = t.substr(i, fin - i);
            if (!linea.empty() && linea.back() == '\r') linea.remove_suffix(1);
            i = fin + 1;
            if (!empieza_por(nucleo::texto::minusculas(nucleo::texto::recortar(linea)), "\"installdir\"")) continue;
            // Cutting the line at each quote puts the value fourth: "installdir" "Doom" gives an
            // empty piece, installdir, the gap, Doom and an empty end. A line with no value has
            // fewer pieces and adds nothing.
            std::vector<std::string_view> piezas;
            std::size_t a = 0;
            while (true) {
                std::size_t b = linea.find('"', a);
                piezas.push_back(linea.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a));
                if (b == std::string_view::npos) break;
                a = b + 1;
            }
            if (piezas.size() > 3 && !piezas[3].empty()) r.insert(nucleo::texto::minusculas(piezas[3]));
            // Only the first "installdir" line of a manifest is used.
            break;
        }
    }
    return r;
}

// App ids of appmanifest_<id>.acf files of a steamapps folder.
void ids_instalados(const fs::path& steamapps, std::set<std::string>& ids) {
    for (const auto& n : nombres_archivos(steamapps)) {
        const std::string m = nucleo::texto::minusculas(n);
        // 12 characters of prefix and 4 of ending make 16, so a longer name has at least one
        // character of id: "appmanifest_620.acf" has 19 and gives "620".
        if (m.size() > 16 && empieza_por(m, "appmanifest_") && termina_en(m, ".acf")) ids.insert(m.substr(12, m.size() - 16));
    }
}

std::optional<std::uint64_t> creado(const fs::path& carpeta) { return plataforma::archivos::creado_s(carpeta); }

std::optional<Medida> medida_de(const Medidas& m, std::string_view ruta) {
    auto it = m.find(ruta_comparable(ruta));
    if (it == m.end()) return std::nullopt;
    return it->second;
}

// Each stored folder shows its own files only: the stored folders inside it are taken away.
Medidas ajustar(const Medidas& guardadas) {
    // Subtractions go into this copy while the sizes taken away are read from guardadas, so the
    // order in which folders are visited does not change the result. With A at 100, A/B at 40 and
    // A/B/C at 10, the result is 60, 30 and 10, which adds up to 100 again.
    Medidas r = guardadas;
    for (auto& [forma, medida] : r) {
        std::vector<const std::string*> dentro;
        // Keys are sorted, so those that begin with this one follow it in an unbroken run, and the
        // walk can stop at the first that does not.
        for (auto it = guardadas.upper_bound(forma); it != guardadas.end() && empieza_por(it->first, forma); ++it)
            dentro.push_back(&it->first);
        for (const std::string* d : dentro) {
            // Only the uppermost stored folders inside are taken away: in the example A loses B's
            // 40 but not C's 10, which B's figure already includes.
            bool superior = true;
            for (const std::string* e : dentro)
                if (e != d && e->size() < d->size() && empieza_por(*d, *e)) superior = false;
            if (!superior) continue;
            const Medida& s = guardadas.at(*d);
            // Folders may have been measured at different times, so an inner one can be larger
            // than the outer. Taking the smaller value stops the unsigned figure at 0 instead of
            // wrapping round.
            medida.bytes -= std::min(medida.bytes, s.bytes);
            medida.en_disco -= std::min(medida.en_disco, s.en_disco);
            medida.archivos -= std::min(medida.archivos, s.archivos);
        }
    }
    return r;
}

// The same form serves the stored file and the page. sin_permiso is written only when true, and
// medidas_de_texto accepts its absence.
Json medida_json(const std::optional<Medida>& m) {
    if (!m) return nullptr;
    Json j = Json::object();
    j["bytes"] = m->bytes;
    j["en_disco"] = m->en_disco;
    j["archivos"] = m->archivos;
    j["fecha"] = m->fecha;
    if (m->sin_permiso) j["sin_permiso"] = true;
    return j;
}

// A missing key is an error only when exigido is set and otherwise reads as 0. A negative number,
// a fraction, or a number in text is refused even for an optional key.
std::uint64_t u64(const Json& o, const char* clave, bool exigido) {
    auto it = o.find(clave);
    if (it == o.end()) {
        if (exigido) throw nucleo::json::ErrorJson(fmt::format("falta \"{}\"", clave));
        return 0;
    }
    if (!it->is_number_unsigned() && !(it->is_number_integer() && it->get<std::int64_t>() >= 0))
        throw nucleo::json::ErrorJson(fmt::format("\"{}\" no es un número entero sin signo", clave));
    return it->get<std::uint64_t>();
}

}  // namespace

std::string ruta_comparable(std::string_view ruta) { return nucleo::identidad::clave_ruta_disco(ruta); }

std::string letra_unidad(std::string_view ruta) {
    // "c:" and "c:\x" both give "C:". The first byte must be ASCII and the third must not be a
    // UTF-8 continuation byte.
    if (ruta.size() >= 2 && ruta[1] == ':' && (ruta.size() == 2 || (static_cast<unsigned char>(ruta[2]) & 0xC0) != 0x80) &&
        static_cast<unsigned char>(ruta[0]) < 0x80) {
        std::string r(1, static_cast<char>(std::toupper(static_cast<unsigned char>(ruta[0]))));
        return r + ":";
    }
    if (ruta.empty() || (ruta[0] != '/' && ruta[0] != '\\')) return "";
    const std::string forma = ruta_comparable(ruta);
    std::string mejor;
    std::size_t largo = 0;
    // For a path without a letter, the drive whose folder is the longest prefix wins: with C at
    // /m/c and D at /m/c/d, the path /m/c/d/x belongs to D. A path under no drive gives an empty
    // text.
    for (const auto& [letra, carpeta] : plataforma::entorno()->unidades()) {
        const std::string f = ruta_comparable(carpeta.string());
        if (f.size() > largo && empieza_por(forma, f)) {
            largo = f.size();
            mejor = std::string(1, letra) + ":";
        }
    }
    return mejor;
}

std::string ruta_real(std::string_view ruta) {
    std::error_code ec;
    // Resolving needs the path to exist; when it fails, the text comes back unchanged.
    auto c = fs::canonical(fs::path(std::string(ruta)), ec);
    if (ec) return std::string(ruta);
    std::string r = c.string();
    // A target that lies under no known drive is discarded in favour of the original path, which
    // may still have a letter.
    return letra_unidad(r).empty() ? std::string(ruta) : r;
}

std::string escribir_medida(const Medida& m) { return nucleo::json::escribir(medida_json(m)); }

std::string escribir_medidas(const Medidas& m) {
    Json j = Json::object();
    for (const auto& [forma, medida] : m) nucleo::json::anadir_nueva(j, forma, medida_json(medida));
    return nucleo::json::escribir(j);
}

// All or nothing: one malformed entry makes the whole text fail, so a caller never gets part of
// the measures. "en_disco" is the only number that may be missing, and it then counts as 0.
nucleo::Resultado<Medidas> medidas_de_texto(std::string_view texto) {
    auto j = nucleo::json::analizar(texto);
    if (!j) return j.error();
    if (!j->is_object()) return nucleo::fallo("no es un objeto");
    Medidas r;
    try {
        for (auto it = j->begin(); it != j->end(); ++it) {
            const Json& v = it.value();
            if (!v.is_object()) return nucleo::fallo(fmt::format("«{}» no es un objeto", it.key()));
            Medida m;
            m.bytes = u64(v, "bytes", true);
            m.en_disco = u64(v, "en_disco", false);
            m.archivos = u64(v, "archivos", true);
            m.fecha = u64(v, "fecha", true);
            if (auto s = v.find("sin_permiso"); s != v.end()) {
                if (!s->is_boolean()) return nucleo::fallo("\"sin_permiso\" no es un booleano");
                m.sin_permiso = s->get<bool>();
            }
            r[it.key()] = m;
        }
    } catch (const nucleo::json::ErrorJson& e) {
        return nucleo::fallo(e.what());
    }
    return r;
}

Medidas leer_medidas() {
    auto ruta = nucleo::ruta_datos(kArchivo);
    if (!ruta) return {};
    // The parsed JSON is written out and analysed again so that the stored file passes exactly the
    // checks of medidas_de_texto. With no data path the result is simply empty.
    auto c = nucleo::cargar_con<Medidas>(
        *ruta, [](const Json& j) { return medidas_de_texto(nucleo::json::escribir(j)); }, nucleo::SiDanado::apartar);
    return c.valor;
}

// A Steam or GOG id goes into a link only when it is all digits; any other gives nothing. Epic
// opens its library and GOG the game's page, not an uninstall step. A store not named here falls
// to the default, Windows' list of installed apps, so one without an uninstaller there must be
// added to the group that returns nothing.
std::optional<std::string> enlace_desinstalar(const Juego& j) {
    switch (j.tienda) {
        case Tienda::steam:
            if (solo_digitos(j.id_tienda)) return "steam://uninstall/" + j.id_tienda;
            return std::nullopt;
        case Tienda::gog:
            if (solo_digitos(j.id_tienda)) return "goggalaxy://openGameView/" + j.id_tienda;
            return std::nullopt;
        case Tienda::epic:
            return "com.epicgames.launcher://library";
        case Tienda::manual:
        case Tienda::emuvyr:
        case Tienda::lutris:
        case Tienda::sueltos:
        case Tienda::sinlauncher:
            return std::nullopt;
        default:
            return "ms-settings:appsfeatures";
    }
}

// v.ocultos and v.medicion must be set, as both are used without a test. juegos must outlive the
// call, because por_id points into it.
EstadoDisco estado(const std::vector<Juego>& juegos, const Vecinos& v) {
    const Medidas medidas = ajustar(leer_medidas());
    const auto carpetas = carpetas_biblioteca(juegos);

    std::unordered_map<std::string, const Juego*> por_id;
    for (const auto& j : juegos) por_id.emplace(j.id, &j);
    std::unordered_map<std::string, std::string> reales;
    std::vector<std::string> formas_juegos;
    for (const auto& c : carpetas)
        for (const auto& par : c.juegos) {
            // Both the listed and the resolved path are noted, so a game reached through a link is
            // recognised under either. reales is keyed by the path as listed.
            auto real = ruta_real(par.second);
            formas_juegos.push_back(ruta_comparable(par.second));
            formas_juegos.push_back(ruta_comparable(real));
            reales.emplace(par.second, std::move(real));
        }
    std::vector<std::string> formas_ocultos;
    for (const auto& j : v.ocultos->ocultos_instalados())
        if (auto c = carpeta_del_juego(j)) {
            formas_ocultos.push_back(ruta_comparable(*c));
            formas_ocultos.push_back(ruta_comparable(ruta_real(*c)));
        }
    std::vector<fs::path> steamapps;
    if (auto steam = tiendas::steam::carpeta_steam())
        for (const auto& b : tiendas::steam::bibliotecas_steam(*steam)) steamapps.push_back(b / "steamapps");

    EstadoDisco e;
    for (const auto& c : carpetas) {
        BibliotecaDisco b{c.ruta, letra_unidad(c.ruta), {}, {}};
        for (const auto& [id, carpeta] : c.juegos) {
            JuegoDisco g;
            g.id = id;
            g.carpeta = carpeta;
            auto it = por_id.find(id);
            const Juego* juego = it == por_id.end() ? nullptr : it->second;
            if (juego && juego->tienda == Tienda::steam) {
                // From ".../steamapps/common/Portal" two steps up lead to ".../steamapps", where
                // the workshop content lies under the app id. The path is set only if that folder
                // exists.
                const fs::path p = sin_final(carpeta);
                auto a = padre(p);
                auto s = a ? padre(*a) : std::nullopt;
                if (solo_digitos(juego->id_tienda) && s) {
                    const fs::path w = *s / "workshop" / "content" / juego->id_tienda;
                    if (es_directorio(w)) g.ruta_workshop = w.string();
                }
                g.creado = creado(p);
            }
            auto r = reales.find(carpeta);
            // The drive comes from the resolved path: a game folder linked to another drive shows
            // the drive that really holds its bytes.
            g.disco = letra_unidad(r == reales.end() ? carpeta : r->second);
            g.medida = medida_de(medidas, carpeta);
            if (g.ruta_workshop) g.workshop = medida_de(medidas, *g.ruta_workshop);
            // Only whether a link exists is reported, not the link itself.
            g.desinstalar = juego && enlace_desinstalar(*juego).has_value();
            b.juegos.push_back(std::move(g));
        }

        const std::string forma_l = ruta_comparable(c.ruta);
        const bool comun = termina_en(forma_l, kComunSteam);
        const auto padre_l = padre(sin_final(c.ruta));
        std::vector<Resto> restos;
        // In a folder that does not count as a library as a whole, the neighbours of the games are
        // not listed, since they may have nothing to do with games.
        if (es_biblioteca(c.ruta, c.juegos.size())) {
            std::set<std::string> instalados;
            if (comun && padre_l) instalados = nombres_instalados(*padre_l);
            for (auto& s : subcarpetas(c.ruta)) {
                const std::string forma = ruta_comparable(s.ruta.string());
                // Skips a subfolder that is a game's folder or holds one deeper down: "/l/Pack/"
                // is passed over when a game lives in "/l/Pack/Doom/".
                if (std::any_of(formas_juegos.begin(), formas_juegos.end(), [&](const std::string& f) { return empieza_por(f, forma); }))
                    continue;
                const std::string n = nucleo::texto::minusculas(s.nombre);
                // The first test that fits decides, with the name and path tests ahead of those
                // that read the disk. A hidden game matches in both directions, whether the
                // subfolder holds it or lies inside it. When no test fits, the type stays empty
                // and reaches the page as null.
                std::optional<std::string> tipo;
                if (comun && (entre(n, kSteamExactos) ||
                              std::any_of(kSteamPrefijos.begin(), kSteamPrefijos.end(), [&](std::string_view p) { return empieza_por(n, p); })))
                    tipo = "steam";
                else if (instalados.count(n))
                    tipo = "instalado";
                else if (std::any_of(formas_ocultos.begin(), formas_ocultos.end(),
                                     [&](const std::string& f) { return empieza_por(f, forma) || empieza_por(forma, f); }))
                    tipo = "oculto";
                else if (entre(n, kLanzadores))
                    tipo = "launcher";
                // What Windows games run with and keep their saves in is never a leftover to delete.
                else if (es_herramienta(s.ruta))
                    tipo = "compatibilidad";
                else if (guarda_prefijos(s.ruta))
                    tipo = "prefijo";
                restos.push_back({s.ruta.string(), s.nombre, tipo, std::nullopt});
            }
            // Sorted before the cache folders are added, so those come after the ordinary ones,
            // each kind in a run of its own.
            std::stable_sort(restos.begin(), restos.end(), [](const Resto& a, const Resto& b) {
                return nucleo::texto::minusculas(a.nombre) < nucleo::texto::minusculas(b.nombre);
            });
        }
        if (comun && padre_l) {
            std::set<std::string> ids;
            // Ids are gathered from all the Steam libraries found, because a cache here may belong
            // to a game installed in another one. This folder's own ids are added as well, in case
            // it is not among those libraries.
            for (const auto& s : steamapps) ids_instalados(s, ids);
            ids_instalados(*padre_l, ids);
            for (const auto& cache : kCachesSteam) {
                fs::path carpeta_cache = *padre_l;
                // The trailing "/" of the table's text yields an empty last component, which is
                // skipped so that the joined path does not end in a separator.
                for (auto parte : fs::path(std::string(cache.carpeta))) if (!parte.empty()) carpeta_cache /= parte;
                std::vector<Resto> propios;
                for (auto& s : subcarpetas(carpeta_cache)) {
                    // The length limit must come before the conversion below: ten digits always
                    // fit in 64 bits, while a much longer name would make stoull throw.
                    if (!solo_digitos(s.nombre) || ids.count(s.nombre) || s.nombre.size() > 10) continue;
                    // Numbers from 2^31 upwards are left out: 2147483647 is still listed,
                    // 2147483648 is not.
                    if (std::stoull(s.nombre) >= 2147483648ull) continue;
                    propios.push_back({s.ruta.string(), s.nombre, std::string(cache.tipo), std::nullopt});
                }
                // Ids are ordered as text, so "1000" comes before "620".
                std::sort(propios.begin(), propios.end(), [](const Resto& a, const Resto& b) { return a.nombre < b.nombre; });
                for (auto& r : propios) restos.push_back(std::move(r));
            }
        }
        for (auto& r : restos) {
            // The measure is looked up by path, so replacing the name just after does not affect
            // it.
            r.medida = medida_de(medidas, r.ruta);
            // The folder is named by its app id; when the library knows that id, even for a game
            // no longer installed, its title is shown instead. The place in the list stays that of
            // the id.
            if (r.tipo && (*r.tipo == "workshop" || *r.tipo == "shadercache" || *r.tipo == "descarga"))
                if (auto it = por_id.find("steam:" + r.nombre); it != por_id.end()) r.nombre = it->second->nombre;
        }
        b.restos = std::move(restos);
        // A folder left with neither games nor other content is not shown.
        if (!b.juegos.empty() || !b.restos.empty()) e.bibliotecas.push_back(std::move(b));
    }

    // Besides the libraries' own drives, those reached through links are included, so every drive
    // named by a game has its entry.
    std::set<std::string> letras;
    for (const auto& b : e.bibliotecas) letras.insert(letra_unidad(b.ruta));
    for (const auto& [_, real] : reales) letras.insert(letra_unidad(real));
    // A path under no drive gave an empty letter. It must go before the loop below, which reads
    // the first character of each.
    letras.erase("");
    auto unidades = plataforma::unidades();
    for (const auto& l : letras) {
        UnidadDisco u{l, 0, 0};
        // When the drive gives no answer, both figures stay at 0 and the drive is still listed.
        if (auto esp = unidades->espacio(l[0])) {
            u.total = esp->total;
            u.libre = esp->libre;
        }
        e.discos.push_back(u);
    }
    e.midiendo = v.medicion->midiendo.load();
    return e;
}

Json estado_json(const EstadoDisco& e) {
    Json r = Json::object();
    Json discos = Json::array();
    for (const auto& d : e.discos) discos.push_back(Json{{"letra", d.letra}, {"total", d.total}, {"libre", d.libre}});
    r["discos"] = std::move(discos);
    Json bibs = Json::array();
    for (const auto& b : e.bibliotecas) {
        Json jb = Json::object();
        jb["ruta"] = b.ruta;
        jb["disco"] = b.disco;
        Json juegos = Json::array();
        for (const auto& g : b.juegos) {
            Json j = Json::object();
            j["id"] = g.id;
            j["carpeta"] = g.carpeta;
            j["disco"] = g.disco;
            j["medida"] = medida_json(g.medida);
            j["workshop"] = medida_json(g.workshop);
            // An absent value is sent as an explicit null, so the page finds the same keys in each
            // game. ruta_workshop is used only to find the measure and is not sent.
            j["creado"] = g.creado ? Json(*g.creado) : Json(nullptr);
            j["desinstalar"] = g.desinstalar;
            juegos.push_back(std::move(j));
        }
        jb["juegos"] = std::move(juegos);
        Json restos = Json::array();
        for (const auto& x : b.restos) {
            Json j = Json::object();
            j["ruta"] = x.ruta;
            j["nombre"] = x.nombre;
            j["tipo"] = x.tipo ? Json(*x.tipo) : Json(nullptr);
            j["medida"] = medida_json(x.medida);
            restos.push_back(std::move(j));
        }
        jb["restos"] = std::move(restos);
        bibs.push_back(std::move(jb));
    }
    r["bibliotecas"] = std::move(bibs);
    r["midiendo"] = e.midiendo;
    return r;
}

nucleo::Resultado<void> abrir(const std::vector<Juego>& juegos, std::string_view ruta) {
    // This check must come first: the path comes from the caller, and what lies outside the
    // library folders is never handed to the system. What passes but is not a folder, a file or a
    // path that has vanished, is shown in its containing folder.
    if (!dentro_de_biblioteca(juegos, ruta)) return nucleo::fallo_traducible(kFueraDeBiblioteca, {});
    const fs::path p(std::string{ruta});
    // The path travels as one argument (a URI for the file manager's selection), never as text a
    // shell would read.
    if (es_directorio(p)) return plataforma::acciones()->abrir(p.string());
    return plataforma::acciones()->mostrar_en_carpeta(p);
}

nucleo::Resultado<std::vector<Juego>> juegos_de_biblioteca(biblioteca::Biblioteca& b) {
    // The games are copied under the lock, so the caller can do slow disk work on them without
    // holding up the library.
    auto g = b.mapa().bloquear();
    // A poisoned lock is reported as a failure instead of reading a map that may have been left
    // half changed.
    if (g.envenenado()) return nucleo::fallo(kEnvenenado);
    std::vector<Juego> r;
    r.reserve(g->size());
    for (const auto& [_, j] : *g) r.push_back(j);
    return r;
}

}  // namespace diskvyr
