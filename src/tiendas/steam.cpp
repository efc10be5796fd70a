/*
 * Reads the Steam client's registry values and files and builds library games from them. One scan
 * follows the manifests of each library folder for installed games; another follows the client's
 * image cache and app table for games the account knows. Both begin by locating the client's
 * folder and the current account's play times, and a missing file usually costs a detail rather
 * than the scan. The parsed app table, the play times and the image addresses live in the shared
 * state, each reached through its own lock. The rest works out the compatibility prefix of an
 * installed game and turns cloud rules into save-path templates.
 */
#include "tiendas/steam.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <unordered_set>

#include "tiendas/estado.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/registro.hpp"
#include "plataforma/rutas.hpp"
#include "nucleo/texto.hpp"
#include "tiendas/vdf.hpp"

namespace tiendas::steam {

namespace {

using biblioteca::Enlace;
using biblioteca::Juego;
using biblioteca::Tienda;

// The client's files are read whole; a failure only means "nothing there".
std::optional<std::string> leer_archivo(const fs::path& ruta) {
    nucleo::Descriptor fd(plataforma::archivos::abrir_lectura(ruta));
    if (!fd.valido()) return std::nullopt;
    // A folder fails at the first read (EISDIR).
    return nucleo::leer_todo(fd.get());
}

// `leido` tells a file that could not be read from one that parsed to nothing; both return an
// empty tree, so callers test the flag before looking inside.
Vdf leer_vdf_de(const fs::path& ruta, bool& leido) {
    auto bytes = leer_archivo(ruta);
    leido = bytes.has_value();
    if (!bytes) return {};
    if (nucleo::utf8::es_valido(*bytes)) return leer_vdf(*bytes);
    // Text that is not valid UTF-8 goes through con_sustitucion and is still parsed, so one bad
    // byte in a name does not lose the whole file.
    return leer_vdf(nucleo::utf8::con_sustitucion(*bytes));
}

// A registry text naming a folder of this machine.
std::optional<fs::path> carpeta_de_registro(plataforma::Raiz raiz, std::string_view clave, std::string_view valor) {
    auto k = plataforma::registro()->abrir(raiz, clave);
    if (!k) return std::nullopt;
    // An expandable text is used as stored; a list counts as its strings on separate lines.
    auto t = k.texto(valor);
    if (!t)
        if (auto l = k.lista(valor)) {
            t.emplace();
            for (std::size_t i = 0; i < l->size(); ++i) *t += (i ? "\n" : "") + (*l)[i];
        }
    if (!t || t->empty()) return std::nullopt;
    auto local = plataforma::ruta_local(*t);
    if (!local) return std::nullopt;
    std::error_code ec;
    // The error code form does not throw: a path that cannot be examined counts as not being a
    // folder.
    if (!fs::is_directory(*local, ec)) return std::nullopt;
    return *local;
}

// A comparison key only, never a path to open: "D:\Juegos\" and "d:/juegos" both become
// "d:/juegos".
std::string forma_biblioteca(const fs::path& p) {
    std::string s = p.string();
    for (char& c : s)
        if (c == '\\') c = '/';
    while (!s.empty() && s.back() == '/') s.pop_back();
    return nucleo::texto::minusculas(s);
}

bool es_excluida(std::string_view appid) {
    for (auto e : apps_excluidas)
        if (e == appid) return true;
    return false;
}

// One plain name: no separator, not "." or "..", nothing that could leave the folder.
bool nombre_simple(std::string_view s) {
    if (s.empty() || s == "." || s == "..") return false;
    // The length is given because the set holds a null character. Without it the view would end
    // there, and neither the null nor the colon would be looked for.
    return s.find_first_of(std::string_view("/\\\0:", 4)) == std::string_view::npos;
}

// Zero counts as absent, as do a missing key and text that is not a number, so a game never played
// has no last-played time instead of the time 0.
std::optional<std::uint64_t> positivo(const Vdf& nodo, std::string_view clave) {
    const std::string* t = vdf_texto(nodo, clave);
    if (!t) return std::nullopt;
    auto v = nucleo::texto::leer_u64(*t);
    if (!v || *v == 0) return std::nullopt;
    return v;
}

std::optional<std::uint64_t> minutos_de(const Minutos& m, const std::string& appid) {
    auto it = m.find(appid);
    if (it == m.end() || it->second == 0) return std::nullopt;
    return it->second;
}

// The two images are independent: an app whose table entry has only one of them gets that one, and
// the caller decides what to do about the other.
Imagenes urls_de_tabla(const Direcciones& d, const TablaApps& tabla, std::uint32_t appid) {
    auto it = tabla.find(appid);
    if (it == tabla.end()) return {};
    const std::string base = d.activos + "/store_item_assets/steam/apps/" + std::to_string(appid) + "/";
    Imagenes r;
    if (it->second.capsula) r.portada = base + *it->second.capsula;
    if (it->second.heroe) r.fondo = base + *it->second.heroe;
    return r;
}

std::string url_cdn(const Direcciones& d, std::string_view appid, std::string_view archivo) {
    return d.cdn + "/steam/apps/" + std::string(appid) + "/" + std::string(archivo);
}

// The app ids with a folder in the client's image cache, listed once per walk: most games of a
// large library have none, and asking the disk twice for each of them cost more than reading
// its manifest.
using EnCache = std::unordered_set<std::string>;

// A missing or unreadable cache folder gives an empty set, and a failure halfway keeps the names
// already gathered.
EnCache carpetas_en_cache(const fs::path& carpeta) {
    EnCache r;
    std::error_code ec;
    for (fs::directory_iterator it(carpeta / "appcache" / "librarycache", ec), fin; !ec && it != fin; it.increment(ec))
        r.insert(it->path().filename().string());
    return r;
}

Imagenes imagenes_con_tabla(const Direcciones& d, const fs::path& carpeta, std::string_view appid, const TablaApps* tabla,
                            const EnCache* en_cache = nullptr) {
    Imagenes r;
    if (auto id = nucleo::texto::leer_u32(appid); id && tabla) r = urls_de_tabla(d, *tabla, *id);
    // Returning here spares the disk look-ups when the table already knows both images.
    if (r.portada && r.fondo) return r;
    // Only a listing that was passed in can rule the local cache out. With no listing, url_imagen
    // asks the disk for each file.
    const bool sin_cache = en_cache && !en_cache->contains(std::string(appid));
    auto url = [&](std::string_view archivo) {
        return sin_cache ? url_cdn(d, appid, archivo) : url_imagen(d, carpeta, appid, archivo);
    };
    if (!r.portada) r.portada = url("library_600x900.jpg");
    if (!r.fondo) r.fondo = url("library_hero.jpg");
    return r;
}

// The app cache is looked up once per scan: the answer cannot change within one walk.
std::optional<Juego> juego_de_manifiesto(const Direcciones& d, const fs::path& biblio, const fs::path& archivo,
                                         const fs::path& carpeta, const Minutos& minutos, const TablaApps* tabla,
                                         const EnCache& en_cache) {
    bool leido = false;
    Vdf raiz = leer_vdf_de(archivo, leido);
    if (!leido) return std::nullopt;
    const Vdf* app = vdf_hijo(raiz, "AppState");
    if (!app) return std::nullopt;
    const std::string* appid = vdf_texto(*app, "appid");
    const std::string* nombre = vdf_texto(*app, "name");
    const std::string* flags = vdf_texto(*app, "StateFlags");
    if (!appid || !nombre || !flags) return std::nullopt;
    auto estado = nucleo::texto::leer_u32(*flags);
    // Either of the two bits in 6 is enough. Flags 4 pass (4 & 6 = 4) and so do 1026 (1024 + 2, &
    // 6 = 2), while 1 gives 0 and the app is left out.
    if (!estado || (*estado & 6u) == 0) return std::nullopt;
    if (es_excluida(*appid) || es_herramienta(*nombre)) return std::nullopt;

    Juego j;
    j.id = "steam:" + *appid;
    j.tienda = Tienda::steam;
    j.id_tienda = *appid;
    j.nombre = *nombre;
    if (const std::string* dir = vdf_texto(*app, "installdir"))
        j.carpeta = (biblio / "steamapps" / "common" / *dir).string();
    j.tamano = positivo(*app, "SizeOnDisk");
    j.ultima_vez = positivo(*app, "LastPlayed");
    j.minutos_tienda = minutos_de(minutos, *appid);
    auto im = imagenes_con_tabla(d, carpeta, *appid, tabla, &en_cache);
    j.portada = std::move(im.portada);
    j.fondo = std::move(im.fondo);
    j.instalado = true;
    j.lanzador = Enlace{"steam://rungameid/" + *appid};
    return j;
}

// An unknown account gives an empty table, so the games are still listed, only without play time.
Minutos minutos_de_cuenta(Estado& estado, const fs::path& carpeta) {
    auto cuenta = usuarios_steam(carpeta);
    return cuenta ? minutos_localconfig(estado, carpeta, *cuenta) : Minutos{};
}

}  // namespace

void fijar_direcciones(Estado& estado, Direcciones d) { *estado.direcciones_steam.bloquear() = std::move(d); }

// Returns a copy made under the lock, so callers build their addresses without holding it and a
// later change does not touch them.
Direcciones direcciones(Estado& estado) { return *estado.direcciones_steam.bloquear(); }

// The second place is tried after any failure of the first, including a value that names a folder
// no longer there.
std::optional<fs::path> carpeta_steam() {
    if (auto c = carpeta_de_registro(plataforma::Raiz::hkcu, "Software\\Valve\\Steam", "SteamPath")) return c;
    return carpeta_de_registro(plataforma::Raiz::hklm, "SOFTWARE\\WOW6432Node\\Valve\\Steam", "InstallPath");
}

std::vector<fs::path> bibliotecas_steam(const fs::path& carpeta) {
    std::vector<fs::path> lista;
    // A folder already listed is known by its text form or, when it exists, by its resolved
    // path (another spelling or a link to it), each found in one look-up.
    std::unordered_set<std::string> formas;
    std::unordered_set<std::string> reales;
    // When the path cannot be resolved, for instance because the drive is not mounted, only the
    // text form is compared and the folder is still listed. The list keeps the path as written,
    // not the resolved one.
    auto agregar = [&](const fs::path& ruta) {
        std::string forma = forma_biblioteca(ruta);
        std::error_code ec;
        fs::path real = fs::canonical(ruta, ec);
        if (formas.contains(forma) || (!ec && reales.contains(real.string()))) return;
        formas.insert(std::move(forma));
        if (!ec) reales.insert(real.string());
        lista.push_back(ruta);
    };
    // Goes in before the file is read, so the client's folder is listed even when that file is
    // missing, and its own entry in the file is then dropped as a repeat.
    agregar(carpeta);
    bool leido = false;
    Vdf raiz = leer_vdf_de(carpeta / "steamapps" / "libraryfolders.vdf", leido);
    const Vdf* carpetas = leido ? vdf_hijo(raiz, "libraryfolders") : nullptr;
    if (!carpetas) return lista;
    for (const auto& h : carpetas->hijos) {
        // Current clients write an object with "path"; older ones a plain value under a number
        // ("1" "D:\\SteamLibrary") beside other values such as "ContentStatsID".
        const std::string* ruta = h.valor.objeto ? vdf_texto(h.valor, "path")
                                  : nucleo::texto::leer_u32(h.clave) ? &h.valor.texto
                                                                      : nullptr;
        if (!ruta) continue;
        // A library written the Windows way on a drive this machine does not map cannot be read.
        auto local = plataforma::ruta_local(*ruta);
        if (!local) continue;
        agregar(*local);
    }
    return lista;
}

// The folder's name must be a number, which is the account id; anything else under userdata is
// ignored, as is an account without the file.
std::optional<Localconfig> leer_localconfig(const fs::directory_entry& entrada) {
    auto cuenta = nucleo::texto::leer_u32(entrada.path().filename().string());
    if (!cuenta) return std::nullopt;
    std::error_code ec;
    auto archivo = entrada.path() / "config" / "localconfig.vdf";
    if (!fs::exists(archivo, ec)) return std::nullopt;
    auto t = fs::last_write_time(archivo, ec);
    if (ec) return std::nullopt;
    return Localconfig{*cuenta, t};
}

std::optional<std::uint32_t> usuarios_steam(const fs::path& carpeta) {
    using plataforma::Raiz;
    if (auto k = plataforma::registro()->abrir(Raiz::hkcu, "Software\\Valve\\Steam\\ActiveProcess")) {
        auto v = k.valor("ActiveUser");
        // A value of 0 names no account, so the search goes on to the next source.
        if (v && v->tipo == plataforma::TipoValor::dword && v->numero != 0) return static_cast<std::uint32_t>(v->numero);
    }
    std::optional<std::string> auto_login;
    if (auto k = plataforma::registro()->abrir(Raiz::hkcu, "Software\\Valve\\Steam")) auto_login = k.texto("AutoLoginUser");
    if (auto_login) {
        bool leido = false;
        Vdf raiz = leer_vdf_de(carpeta / "config" / "loginusers.vdf", leido);
        if (const Vdf* usuarios = leido ? vdf_hijo(raiz, "users") : nullptr) {
            for (const auto& h : usuarios->hijos) {
                const std::string* cuenta = vdf_texto(h.valor, "AccountName");
                if (!cuenta || !nucleo::texto::iguales_sin_mayusculas_ascii(*cuenta, *auto_login)) continue;
                auto id64 = nucleo::texto::leer_u64(h.clave);
                // The subtraction-free conversion below needs an id at or above the base, whose
                // low 32 bits are zero: 76561197960266962 is the base plus 1234, and its low half
                // is 1234. A smaller number is no such id, and the next user is tried.
                if (!id64 || *id64 < kBaseSteamId) continue;
                return static_cast<std::uint32_t>(*id64 & 0xFFFFFFFFu);
            }
        }
    }
    std::optional<Localconfig> mejor;
    std::error_code ec;
    for (fs::directory_iterator it(carpeta / "userdata", ec), fin; !ec && it != fin; it.increment(ec)) {
        auto l = leer_localconfig(*it);
        if (!l) continue;
        // On equal times the higher account id wins, so the answer does not depend on the order in
        // which the disk lists the folders.
        if (!mejor || l->modificado > mejor->modificado || (l->modificado == mejor->modificado && l->cuenta > mejor->cuenta))
            mejor = l;
    }
    if (mejor) return mejor->cuenta;
    return std::nullopt;
}

Minutos minutos_localconfig(Estado& estado, const fs::path& carpeta, std::uint32_t cuenta) {
    const fs::path ruta = carpeta / "userdata" / std::to_string(cuenta) / "config" / "localconfig.vdf";
    std::error_code ec;
    // Time and size are taken before the file is read. If the client rewrites it in between, the
    // stored stamp is the old one and the next call parses again.
    auto modificado = fs::last_write_time(ruta, ec);
    if (ec) return {};
    auto tamano = fs::file_size(ruta, ec);
    if (ec) return {};

    // The lock is held while the file is read so two scans never parse it twice.
    auto g = estado.minutos_steam.bloquear();
    // One table is remembered, not one per account: asking for another account has a different
    // path, misses here and replaces it.
    if (g->hay && g->ruta == ruta && g->modificado == modificado && g->tamano == tamano) return g->tabla;

    Minutos tabla;
    bool leido = false;
    Vdf raiz = leer_vdf_de(ruta, leido);
    if (const Vdf* apps = leido ? vdf_ruta(raiz, {"UserLocalConfigStore", "Software", "Valve", "Steam", "apps"}) : nullptr) {
        for (const auto& h : apps->hijos) {
            const std::string* t = vdf_texto(h.valor, "Playtime");
            if (!t) continue;
            // A play time that is not a number is skipped, and if an app appears twice the last
            // usable value stays.
            if (auto m = nucleo::texto::leer_u64(*t)) tabla.insert_or_assign(h.clave, *m);
        }
    }
    *g = CacheMinutosSteam{true, ruta, modificado, tamano, tabla};
    return tabla;
}

std::vector<Juego> leer_biblioteca(Estado& estado) {
    std::vector<Juego> juegos;
    auto carpeta = carpeta_steam();
    if (!carpeta) return juegos;
    const Minutos minutos = minutos_de_cuenta(estado, *carpeta);
    // Play times, app table, cache listing and addresses are fetched once, before the walk, so
    // every game of a scan is built from the same data. The table may be null, and this pointer
    // keeps it alive while the raw one is passed down.
    const auto tabla = tabla_apps(estado, *carpeta);
    const EnCache en_cache = carpetas_en_cache(*carpeta);
    const Direcciones d = direcciones(estado);
    for (const auto& biblio : bibliotecas_steam(*carpeta)) {
        std::error_code ec;
        for (fs::directory_iterator it(biblio / "steamapps", ec), fin; !ec && it != fin; it.increment(ec)) {
            const std::string nombre = it->path().filename().string();
            // Takes "appmanifest_400.acf" but not a leftover such as "appmanifest_400.acf.tmp".
            // The app id itself is read from inside the file, not from its name.
            if (nombre.size() < 12 || !nombre.starts_with("appmanifest_") || !nombre.ends_with(".acf")) continue;
            if (auto j = juego_de_manifiesto(d, biblio, it->path(), *carpeta, minutos, tabla.get(), en_cache)) juegos.push_back(std::move(*j));
        }
    }
    return juegos;
}

// Nothing here checks whether a game is installed. One that is can come back too, marked as not
// installed and with the same "steam:" id that leer_biblioteca gives it, so whoever joins the two
// lists must deal with the pair.
std::vector<Juego> leer_cuentas_y_juegos(Estado& estado) {
    std::vector<Juego> juegos;
    auto carpeta = carpeta_steam();
    if (!carpeta) return juegos;
    const Minutos minutos = minutos_de_cuenta(estado, *carpeta);
    for (const auto& app : info_app(estado, *carpeta))
        if (auto j = juego_de_cuenta(estado, app, *carpeta, minutos)) juegos.push_back(std::move(*j));
    return juegos;
}

std::shared_ptr<const TablaApps> tabla_apps(Estado& estado, const fs::path& carpeta) {
    const fs::path ruta = carpeta / "appcache" / "appinfo.vdf";
    std::error_code ec;
    auto modificado = fs::last_write_time(ruta, ec);
    if (ec) return nullptr;
    // Held through the parse, so a second caller waits and then finds the finished table. The
    // table is shared and constant: callers holding the previous one keep it intact when it is
    // replaced.
    auto g = estado.apps_steam.bloquear();
    if (g->tabla && g->modificado == modificado) return g->tabla;
    std::shared_ptr<const TablaApps> tabla;
    auto bytes = leer_archivo(ruta);
    std::optional<TablaApps> leida = bytes ? leer_appinfo(*bytes) : std::nullopt;
    // A failed read or parse is remembered as an empty table too, so the same file is not tried
    // again until its modification time changes.
    tabla = std::make_shared<const TablaApps>(leida ? std::move(*leida) : TablaApps{});
    g->modificado = modificado;
    g->tabla = tabla;
    return tabla;
}

// The cache folder supplies the ids and the app table supplies type and name, so an app needs both
// to be listed. Without either source the result is empty.
std::vector<AppJuego> info_app(Estado& estado, const fs::path& carpeta) {
    std::vector<std::uint32_t> ids;
    std::error_code ec;
    fs::directory_iterator it(carpeta / "appcache" / "librarycache", ec);
    if (ec) return {};
    for (fs::directory_iterator fin; !ec && it != fin; it.increment(ec)) {
        const std::string nombre = it->path().filename().string();
        if (!nucleo::utf8::es_valido(nombre)) continue;
        // Entries whose name is not a number, such as loose files, are passed over.
        if (auto id = nucleo::texto::leer_u32(nombre)) ids.push_back(*id);
    }
    auto tabla = tabla_apps(estado, carpeta);
    if (!tabla) return {};
    std::vector<AppJuego> apps;
    for (auto id : ids)
        if (auto a = app_juego(*tabla, id)) apps.push_back(std::move(*a));
    return apps;
}

// Only entries of type "game" with a name left after trimming count, which keeps out other app
// types and nameless entries.
std::optional<AppJuego> app_juego(const TablaApps& tabla, std::uint32_t id) {
    auto it = tabla.find(id);
    if (it == tabla.end()) return std::nullopt;
    if (!nucleo::texto::iguales_sin_mayusculas_ascii(it->second.tipo, "game")) return std::nullopt;
    auto nombre = nucleo::texto::recortar(it->second.nombre);
    if (nombre.empty()) return std::nullopt;
    return AppJuego{id, std::string(nombre)};
}

std::optional<Juego> juego_de_cuenta(Estado& estado, const AppJuego& app, const fs::path& carpeta, const Minutos& minutos) {
    const std::string appid = std::to_string(app.id);
    if (es_excluida(appid) || es_herramienta(app.nombre)) return std::nullopt;
    Juego j;
    j.id = "steam:" + appid;
    j.tienda = Tienda::steam;
    j.id_tienda = appid;
    j.nombre = app.nombre;
    j.minutos_tienda = minutos_de(minutos, appid);
    // Unlike the installed scan, this goes without a cache listing, so an image missing from the
    // table costs a disk look-up for each app.
    auto im = imagenes(estado, carpeta, appid);
    j.portada = std::move(im.portada);
    j.fondo = std::move(im.fondo);
    j.instalado = false;
    // The game is not on the disk, so its link asks the client to install it; juego_de_manifiesto
    // uses the link that runs it.
    j.lanzador = Enlace{"steam://install/" + appid};
    return j;
}

// Three tests of decreasing reach: names that start like a tool, names with a server phrase
// anywhere, and names that end in a test phrase. The space in "proton " matters: "Proton 9.0" is a
// tool, "Protonwar" is not.
bool es_herramienta(std::string_view nombre) {
    const std::string n = nucleo::texto::minusculas(nombre);
    for (std::string_view p : {"proton ", "steam linux runtime", "steamworks", "steamvr"})
        if (n.starts_with(p)) return true;
    for (std::string_view p : {"dedicated server", "experimental server", "public test server"})
        if (n.find(p) != std::string::npos) return true;
    return n.ends_with("test server") || n.ends_with("public test");
}

namespace {

// Tools that start a Linux program of their own rather than Wine: the game keeps no prefix.
bool herramienta_nativa(std::string_view nombre) {
    const std::string n = nucleo::texto::minusculas_ascii(nombre);
    for (std::string_view p : {"steamlinuxruntime", "steam linux runtime", "luxtorpeda", "boxtron", "roberta"})
        if (n.starts_with(p)) return true;
    return false;
}

// An entry whose name is empty returns an empty text, and only a missing entry or name returns
// nothing. compatibilidad relies on that difference.
std::optional<std::string> herramienta_de(const Vdf& mapa, std::string_view appid) {
    const Vdf* e = vdf_hijo(mapa, appid);
    const std::string* nombre = e ? vdf_texto(*e, "name") : nullptr;
    if (!nombre) return std::nullopt;
    return *nombre;
}

}  // namespace

// The id must be a number of at most ten digits, the length of the largest 32-bit value, without a
// leading zero. That also refuses "0", which in the tool mapping is the key of the client's
// default and not an app.
std::optional<Compatibilidad> compatibilidad(const fs::path& carpeta, std::string_view appid) {
    // The app id becomes a file and folder name.
    if (appid.empty() || appid.size() > 10 || !nucleo::texto::leer_u32(appid) || appid.front() == '0') return std::nullopt;
    const std::string id(appid);
    std::optional<fs::path> biblio;
    bool desde_windows = false;
    for (const auto& b : bibliotecas_steam(carpeta)) {
        bool leido = false;
        Vdf raiz = leer_vdf_de(b / "steamapps" / ("appmanifest_" + id + ".acf"), leido);
        const Vdf* app = leido ? vdf_hijo(raiz, "AppState") : nullptr;
        if (!app) continue;
        biblio = b;
        // The client records which build it installed in place of the Linux one.
        for (const char* seccion : {"UserConfig", "MountedConfig"}) {
            const Vdf* s = vdf_hijo(*app, seccion);
            const std::string* origen = s ? vdf_texto(*s, "platform_override_source") : nullptr;
            if (origen && nucleo::texto::iguales_sin_mayusculas_ascii(*origen, "windows")) desde_windows = true;
        }
        // The first library with a readable manifest decides, in the order of bibliotecas_steam,
        // and the prefix is looked for in that same library.
        break;
    }
    if (!biblio) return std::nullopt;

    bool leido = false;
    Vdf config = leer_vdf_de(carpeta / "config" / "config.vdf", leido);
    const Vdf* mapa =
        leido ? vdf_ruta(config, {"InstallConfigStore", "Software", "Valve", "Steam", "CompatToolMapping"}) : nullptr;
    std::optional<std::string> herramienta = mapa ? herramienta_de(*mapa, id) : std::nullopt;
    // Noted before an empty name is reset, because afterwards a game with an empty entry and one
    // with no entry would look alike.
    const bool con_entrada = herramienta.has_value();
    // An entry with an empty name is the user turning the game's own choice off.
    if (herramienta && herramienta->empty()) herramienta.reset();
    // For a Windows build this always leaves a value, empty if no default is set, so the checks
    // below do not drop it. A game with an empty entry and no Windows build ends at the next line
    // as native; one with no entry at all goes on to the prefix test.
    if (!herramienta && desde_windows) herramienta = mapa ? herramienta_de(*mapa, "0").value_or("") : "";
    if (!herramienta && con_entrada) return std::nullopt;
    if (herramienta && herramienta_nativa(*herramienta)) return std::nullopt;

    // The prefix lives beside the game; clients of some years kept it in their own folder.
    Compatibilidad c{herramienta.value_or(""), *biblio / "steamapps" / "compatdata" / id / "pfx"};
    std::error_code ec;
    // When neither place has the folder but a tool is known, the path in the game's own library is
    // returned although nothing is there yet.
    if (!fs::is_directory(c.prefijo, ec)) {
        if (fs::path otro = carpeta / "steamapps" / "compatdata" / id / "pfx"; fs::is_directory(otro, ec)) c.prefijo = otro;
        // Without a word from the client (a manifest from a Windows install or an older client,
        // the default tool turned on for every game), only the prefix the tool already made says
        // the game runs under one.
        else if (!herramienta) return std::nullopt;
    }
    return c;
}

Imagenes imagenes(Estado& estado, const fs::path& carpeta, std::string_view appid) {
    std::shared_ptr<const TablaApps> tabla;
    // An id that is not a number cannot be in the table, so the table is not loaded for it and the
    // addresses come from the cache or the CDN.
    if (nucleo::texto::leer_u32(appid)) tabla = tabla_apps(estado, carpeta);
    return imagenes_con_tabla(direcciones(estado), carpeta, appid, tabla.get());
}

// Answers from the app table alone: an image it does not name stays empty, where `imagenes` would
// fall back to the standard file names.
Imagenes urls_imagenes(Estado& estado, const fs::path& carpeta, std::uint32_t appid) {
    auto tabla = tabla_apps(estado, carpeta);
    if (!tabla) return {};
    return urls_de_tabla(direcciones(estado), *tabla, appid);
}

// The local address carries only the app id and the file name, even when the file was found one
// folder deeper.
std::string url_imagen(const Direcciones& d, const fs::path& carpeta, std::string_view appid, std::string_view archivo) {
    if (imagen_local(carpeta, appid, archivo))
        return d.steamcache + "/" + std::string(appid) + "/" + std::string(archivo);
    return url_cdn(d, appid, archivo);
}

std::optional<fs::path> imagen_local(const fs::path& carpeta, std::string_view appid, std::string_view archivo) {
    if (!nombre_simple(appid) || !nombre_simple(archivo)) return std::nullopt;
    const fs::path dir = carpeta / "appcache" / "librarycache" / std::string(appid);
    std::error_code ec;
    // Opening the folder first settles the common case of an app with no cache folder, before any
    // file is tested.
    fs::directory_iterator it(dir, ec);
    if (ec) return std::nullopt;
    // The braces keep this a variable; with parentheses inside, the line would declare a function.
    const fs::path nombre(std::string{archivo});
    // Kept apart from the walk's own code: a candidate that does not exist may set an error, and
    // in `ec` that would end the loop before the other folders were tried.
    std::error_code ec_archivo;
    if (fs::is_regular_file(dir / nombre, ec_archivo)) return dir / nombre;
    for (fs::directory_iterator fin; !ec && it != fin; it.increment(ec)) {
        fs::path p = it->path() / nombre;
        if (fs::is_regular_file(p, ec_archivo)) return p;
    }
    return std::nullopt;
}

// The rule's root becomes a placeholder and its path is cleaned, filled in and checked in that
// order. The result always names something below the root, never the root itself.
std::optional<std::string> plantilla_regla_nube(const ReglaNube& raiz, std::optional<std::uint32_t> cuenta) {
    if (!raiz.windows) return std::nullopt;
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kRaices = {{
        {"gameinstall", "<base>"},
        {"winsavedgames", "<home>/Saved Games"},
        {"winmydocuments", "<winDocuments>"},
        {"winappdatalocal", "<winLocalAppData>"},
        {"winappdataroaming", "<winAppData>"},
        {"winappdatalocallow", "<home>/AppData/LocalLow"},
    }};
    const std::string nombre = nucleo::texto::minusculas_ascii(raiz.raiz);
    auto it = std::find_if(kRaices.begin(), kRaices.end(), [&](const auto& p) { return p.first == nombre; });
    if (it == kRaices.end()) return std::nullopt;
    std::string ruta = raiz.ruta;
    std::replace(ruta.begin(), ruta.end(), '\\', '/');
    // Account 1234 gives 76561197960266962 here and 1234 in the next replacement. With no account
    // both become "*", so the template matches the folder of whichever account saved there.
    ruta = nucleo::texto::reemplazar_todo(ruta, "{64BitSteamID}", cuenta ? std::to_string(kBaseSteamId + *cuenta) : "*");
    ruta = nucleo::texto::reemplazar_todo(ruta, "{Steam3AccountID}", cuenta ? std::to_string(*cuenta) : "*");
    if (ruta.find('{') != std::string::npos) return std::nullopt;
    // A path that is empty or only slashes would stand for the whole root, the user's entire
    // documents folder for example, so it gives nothing.
    const auto primero = ruta.find_first_not_of('/');
    if (primero == std::string::npos) return std::nullopt;
    // "/Studio/Game/" starts at 1 and its last other character is at 11, so 11 characters are
    // kept: "Studio/Game".
    ruta = ruta.substr(primero, ruta.find_last_not_of('/') - primero + 1);
    const std::string_view cabeza = std::string_view(ruta).substr(0, ruta.find('/'));
    if (cabeza.find_first_of("*?") != std::string_view::npos) return std::nullopt;
    // Many games share this folder, so alone it would take in the saves of others; "My
    // Games/Studio" passes.
    if (nucleo::texto::iguales_sin_mayusculas_ascii(ruta, "my games")) return std::nullopt;
    return std::string(it->second) + "/" + ruta;
}


}  // namespace tiendas::steam
