/*
 * Works out where a game keeps its saves, configuration and registry keys by merging store
 * declarations, database rules, guesses, learned data and the user's own folders. Templates are
 * filled in with the game's placeholders and then expanded for wildcards, so one rule may give
 * several folders or none. resolver_textos runs the steps in a fixed order, because later ones
 * replace or strip what earlier ones found; resolver_ubicaciones then fills in lugar, and
 * ubicaciones_de_juego takes away what the user chose not to copy. Rule tables are read under
 * their lock, with the needed entries copied out before any folder is touched.
 */
#include "savevyr/bd/resolver.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <unordered_set>

#include "biblioteca/biblioteca.hpp"
#include "nucleo/diag.hpp"
#include "plataforma/seguro.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/json.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/registro.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/adivinar.hpp"
#include "savevyr/bd/aprendido.hpp"
#include "savevyr/bd/candidatos.hpp"
#include "savevyr/bd/config.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/bd/listados.hpp"
#include "savevyr/bd/marcadores.hpp"
#include "savevyr/bd/nombres.hpp"
#include "savevyr/bd/por_nombre.hpp"
#include "savevyr/bd/reglas.hpp"
#include "savevyr/bd/tablas.hpp"
#include "savevyr/rutas.hpp"
#include "savevyr/seguro.hpp"
#include "tiendas/epic_catalogo.hpp"
#include "tiendas/estado.hpp"
#include "tiendas/exe_principal.hpp"
#include "tiendas/steam.hpp"
#include "tiendas/texto_tienda.hpp"

namespace savevyr::bd {

namespace {

namespace ar = plataforma::archivos;
using Lista = std::vector<UbicacionResuelta>;
using T = TipoUbicacion;

// Publisher folders that sit between a profile root and the game's own folder. They are compared
// with pieces of a path already passed through clave, so every entry must be lower case to match.
constexpr std::array<std::string_view, 21> kCarpetasEditor = {
    "my games", "rockstar games", "klei", "paradox interactive", "electronic arts", "square enix", "bioware",
    "ubisoft", "bethesda softworks", "cd projekt red", "eidos montreal", "sega", "bandai namco", "capcom",
    "2k games", "techland", "warner bros. interactive entertainment", "activision", "codemasters",
    "kalypso media", "thq nordic"};

// The comparison form of a location: lower case, "\" separators.
std::string clave(std::string_view ruta) {
    std::string t = nucleo::texto::minusculas(ruta);
    std::replace(t.begin(), t.end(), '/', '\\');
    return t;
}

// True for something strictly below base; an equal path gives false. The separator test keeps
// siblings apart: "c:\saves\foobar" starts with "c:\saves\foo" but is not inside it. Both
// arguments must already be in clave form, and base must not end in a separator.
bool dentro(const std::string& t, const std::string& base) {
    return t.size() > base.size() && t.compare(0, base.size(), base) == 0 && t[base.size()] == '\\';
}

// The adding rule: a covered candidate is dropped; one that covers entries replaces them.
void agregar(Lista& l, std::string ruta, T tipo) {
    // Because an equal or outer entry wins, the order of calls decides which type a location
    // keeps: the same folder offered first as partida and later as manual stays partida.
    const std::string t = clave(ruta);
    for (const auto& e : l) {
        const std::string k = clave(e.ruta);
        if (t == k || dentro(t, k)) return;
    }
    // Reached when no entry covers the new one, so the list never holds the new location next to
    // something below it. With "c:\s\foo\slot1" and "c:\s\foo\slot2" listed, adding "c:\s\foo"
    // erases both and leaves one entry with the new type.
    std::erase_if(l, [&](const UbicacionResuelta& e) { return dentro(clave(e.ruta), t); });
    l.push_back({std::move(ruta), tipo, {}});
}

bool es_steam(const biblioteca::Juego& j) { return j.tienda == biblioteca::Tienda::steam; }

// A template whose placeholders cannot be filled for this game gives an empty list, not an error.
// The result may hold several paths when the template has wildcards.
std::vector<fs::path> expandir(std::string_view plantilla, const biblioteca::Juego& juego, const MarcadoresRuta& m) {
    auto t = expandir_plantilla(plantilla, m, juego.carpeta, es_steam(juego));
    if (!t) return {};
    return expandir_comodines(*t);
}

// What no location may be, whatever source named it: a protected or too general folder, a file
// or folder the copies never touch, a registry key outside a game's own area.
bool segura(const UbicacionResuelta& u, const savevyr::seguro::Protegidas& protegidas) {
    // Registry keys are settled here and return early, since the folder and file tests below would
    // read the key's text as a path.
    if (u.tipo == T::registro) {
        if (savevyr::seguro::comprobar_clave_registro(u.ruta)) return true;
        nucleo::diag("savevyr", "clave {} descartada: fuera del área de los juegos", u.ruta);
        return false;
    }
    const fs::path p(u.ruta);
    if (protegidas.protegida(p)) {
        nucleo::diag("savevyr", "{} descartada: carpeta protegida", u.ruta);
        return false;
    }
    if (plataforma::seguro::archivo_sensible(u.ruta)) {
        nucleo::diag("savevyr", "{} descartada: archivo sensible", u.ruta);
        return false;
    }
    return true;
}

// GOG's client id of a game: the one the library recorded, else the one in the install folder's
// goggame-<id>.info. Only letters and digits, both: the id names a request and a cache entry, the
// store id a file.
std::optional<std::string> cliente_gog(const biblioteca::Juego& juego) {
    // Accepts 1 to 63 ASCII letters or digits. Separators, dots and wildcards are therefore
    // refused before the text is joined to a file name or used as an id.
    auto valido = [](std::string_view t) {
        return !t.empty() && t.size() < 64 &&
               std::all_of(t.begin(), t.end(), [](char x) {
                   return (x >= '0' && x <= '9') || (x >= 'a' && x <= 'z') || (x >= 'A' && x <= 'Z');
               });
    };
    // A recorded id that fails the test is not final: the search goes on to the .info file in the
    // install folder.
    if (juego.cliente_gog && valido(*juego.cliente_gog)) return juego.cliente_gog;
    // The store's id becomes part of a file name: only letters and digits may.
    if (!juego.carpeta || juego.carpeta->empty() || !valido(juego.id_tienda)) return std::nullopt;
    const auto carpeta = ar::ruta_de_texto(*juego.carpeta);
    if (!carpeta) return std::nullopt;
    // A game's .info is a few kilobytes; anything far larger is not one.
    auto bytes = tiendas::leer_archivo_lanzador(*carpeta / ("goggame-" + juego.id_tienda + ".info"), 1 << 20);
    if (!bytes) return std::nullopt;
    auto j = nucleo::json::analizar(*bytes);
    if (!j || !j->is_object()) return std::nullopt;
    auto it = j->find("clientId");
    // get<std::string>() throws on a value of another type, so the type is tested first. The id
    // read from the file must then pass the same test as a recorded one.
    if (it == j->end() || !it->is_string()) return std::nullopt;
    const std::string id = it->get<std::string>();
    return valido(id) ? std::optional<std::string>(id) : std::nullopt;
}

// The cloud-save templates the game's own store declares.
std::vector<std::string> plantillas_de_tienda(const std::shared_ptr<tiendas::Estado>& estado, const biblioteca::Juego& juego) {
    namespace ec = tiendas::epic_catalogo;
    using biblioteca::Tienda;
    std::vector<std::string> r;
    switch (juego.tienda) {
        case Tienda::epic: {
            auto cat = ec::catalogo(*estado);
            if (!cat) break;
            for (const auto& e : *cat) {
                // The first entry with the game's id ends the search, whether or not it yields a
                // template: it may declare no cloud folder, or one that cannot be expressed as a
                // template.
                if (e.id_app != juego.id_tienda) continue;
                if (e.carpeta_nube)
                    if (auto p = ec::carpeta_nube_a_plantilla(*e.carpeta_nube)) r.push_back(std::move(*p));
                break;
            }
            break;
        }
        case Tienda::xbox:
            // A known package name leads to exactly one folder. Without it, "_*" stands for the
            // suffix that follows the package's name in its folder. Either text becomes part of a
            // path, so it must first pass as a single segment; if neither does, the list stays
            // empty.
            if (juego.paquete && ec::segmento_valido(*juego.paquete))
                r.push_back("<winLocalAppData>/Packages/" + *juego.paquete + "/SystemAppData/wgs");
            else if (ec::segmento_valido(juego.id_tienda))
                r.push_back("<winLocalAppData>/Packages/" + juego.id_tienda + "_*/SystemAppData/wgs");
            break;
        case Tienda::gog:
            if (auto cliente = cliente_gog(juego)) r = ec::buscar_nube_gog(estado, *cliente);
            break;
        default: break;
    }
    return r;
}

// The Ubisoft launcher's save folders of a game: <launcher>/savegames/<any account>/<game id>.
std::optional<std::string> patron_ubisoft(const std::string& id) {
    // The id becomes the last folder of the pattern and must be a single path segment, otherwise
    // it could point somewhere else.
    if (!tiendas::epic_catalogo::segmento_valido(id)) return std::nullopt;
    // The launcher registers itself under the 32-bit view of the registry. A missing key or value
    // simply means there is no pattern.
    auto k = plataforma::registro()->abrir(plataforma::Raiz::hklm, "SOFTWARE\\WOW6432Node\\Ubisoft\\Launcher");
    if (!k) return std::nullopt;
    auto dir = k.texto("InstallDir");
    if (!dir) return std::nullopt;
    while (!dir->empty() && (dir->back() == '\\' || dir->back() == '/')) dir->pop_back();
    // A value made up of separators alone is empty after the loop above; going on would build a
    // pattern that starts at the root of the file system.
    if (dir->empty()) return std::nullopt;
    auto carpeta = ar::ruta_de_texto(*dir);
    std::error_code e;
    if (!carpeta || !fs::is_directory(*carpeta, e)) return std::nullopt;
    std::string t = carpeta->string();
    std::replace(t.begin(), t.end(), '\\', '/');
    return t + "/savegames/*/" + id;
}

std::vector<std::string> textos(const Lista& l, T tipo) {
    std::vector<std::string> r;
    for (const auto& e : l)
        if (e.tipo == tipo) r.push_back(e.ruta);
    return r;
}

// This machine's protected folders, and the profile roots of the placeholders when they are
// another's (a game's Wine prefix): a rule naming a whole roaming folder is refused in either.
savevyr::seguro::Protegidas protegidas_con(savevyr::seguro::Protegidas p, const MarcadoresRuta& marcadores) {
    std::vector<std::string> raices;
    for (const char* m : {"<home>", "<winAppData>", "<winLocalAppData>", "<winDocuments>", "<winProgramData>",
                          "<winPublic>", "<winDir>"})
        if (auto v = valor_marcador(marcadores.pares, m); v && !v->empty()) raices.push_back(*v);
    // Saved Games and LocalLow are not among the placeholders read above, so they are derived from
    // the home folder. Without a home value neither is added.
    if (auto home = valor_marcador(marcadores.pares, "<home>"); home && !home->empty()) {
        raices.push_back((fs::path(*home) / "Saved Games").string());
        raices.push_back((fs::path(*home) / "AppData" / "LocalLow").string());
    }
    // Added to the list received, which keeps its own entries: the game's profile roots come on
    // top of the machine's folders.
    p.proteger_tambien(raices);
    return p;
}

// Gathers the machine's list anew on each call. Callers that already hold one use the overload
// above.
savevyr::seguro::Protegidas protegidas_con(const MarcadoresRuta& marcadores) {
    return protegidas_con(savevyr::seguro::Protegidas::de_esta_maquina(), marcadores);
}

}  // namespace

// Looks for the game's path templates by store id, then by normalised name, and last by install
// folder and main executable. The first match supplies the whole list; the levels are not merged.
std::vector<std::string> plantillas_conocidas(const bd_vornelle::Tablas& tablas, const biblioteca::Juego& juego) {
    std::vector<std::string> r;
    bool hallado = false, por_instalacion = false;
    tablas.reglas.leer([&](const bd_vornelle::Reglas* t) {
        if (!t) return;
        por_instalacion = !t->rutas_por_instalacion.empty();
        const std::vector<std::string>* lista = nullptr;
        if (auto it = t->rutas_por_tienda.find(juego.id); it != t->rutas_por_tienda.end()) lista = &it->second;
        else if (auto it2 = t->rutas_por_nombre.find(bd_vornelle::normalizar_nombre(juego.nombre));
                 it2 != t->rutas_por_nombre.end())
            lista = &it2->second;
        // An entry with an empty list counts as found too, so hallado and not the size of r
        // decides whether the folder is examined. The list is copied because the pointer is good
        // only while the rules are locked for reading.
        if (lista) {
            r = *lista;
            hallado = true;
        }
    });
    // Without install-folder rules there is nothing the folder's walk could find.
    if (hallado || !por_instalacion || !juego.carpeta || juego.carpeta->empty()) return r;
    // The folder walk happens outside the rules' lock.
    const auto carpeta = ar::ruta_de_texto(*juego.carpeta);
    if (!carpeta) return r;
    // A path ending in a separator has no file name, so the parent supplies it: "D:\Games\Foo\"
    // and "D:\Games\Foo" both give "Foo". A bare drive root gives an empty name and ends the
    // search.
    const fs::path limpia = carpeta->lexically_normal();
    const std::string nombre = (limpia.has_filename() ? limpia : limpia.parent_path()).filename().string();
    if (nombre.empty()) return r;
    const auto exe = tiendas::buscar_exe_principal(*carpeta);
    if (!exe) return r;
    // For the folder "Foo" with the executable "Game.exe" the key is "foo|game.exe". Both halves
    // must match, so a common folder name alone does not pick a rule.
    const std::string clave_instalacion =
        nucleo::texto::minusculas(nombre) + "|" + nucleo::texto::minusculas(exe->filename().string());
    // The tables may have been replaced while the folder was examined, so nothing from the first
    // read is reused and t is tested again.
    tablas.reglas.leer([&](const bd_vornelle::Reglas* t) {
        if (!t) return;
        if (auto it = t->rutas_por_instalacion.find(clave_instalacion); it != t->rutas_por_instalacion.end())
            r = it->second;
    });
    return r;
}

const char* texto_tipo(TipoUbicacion t) {
    switch (t) {
        case T::partida: return "partida";
        case T::config: return "config";
        case T::probable: return "probable";
        case T::manual: return "manual";
        case T::aprendida: return "aprendida";
        case T::registro: return "registro";
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new type lacks its case.
    return "partida";
}

namespace {

// The app number of a Steam id: digits only, optionally after one "+", within 32 bits.
std::optional<std::uint32_t> app_steam(std::string_view id) {
    // "+480" and "480" both give 480, while "++480", "+" and an empty id give nothing, since only
    // one sign is removed before the digits are tested.
    if (!id.empty() && id.front() == '+') id.remove_prefix(1);
    if (id.empty() || !std::all_of(id.begin(), id.end(), [](char x) { return x >= '0' && x <= '9'; })) return std::nullopt;
    return nucleo::texto::leer_u32(id);
}

// The Steam Cloud rules of the app as templates.
std::vector<std::string> plantillas_steam(Contexto& c, const biblioteca::Juego& juego, const MarcadoresRuta& marcadores) {
    std::vector<std::string> r;
    const auto app = app_steam(juego.id_tienda);
    // Cloud rules need a Steam game, a numeric app id and a known Steam folder; lacking any of
    // them the list is empty.
    if (!es_steam(juego) || !app || !marcadores.carpeta_steam) return r;
    const auto tabla = tiendas::steam::tabla_apps(*c.tiendas(), *marcadores.carpeta_steam);
    if (!tabla) return r;
    auto it = tabla->find(*app);
    if (it == tabla->end()) return r;
    // A rule that cannot be turned into a template for this account is left out, and the others
    // still count.
    for (const auto& regla : it->second.reglas_nube)
        if (auto t = tiendas::steam::plantilla_regla_nube(regla, marcadores.cuenta_steam)) r.push_back(std::move(*t));
    return r;
}

struct PlantillaTienda {
    std::string plantilla;
    // More than a label: marcadores_con expands the "steam_nube" entries after all the others, so
    // this text also sets their place in the order.
    std::string fuente;
    // A folder of this machine already (the Ubisoft launcher's, read from the registry), not a
    // template with placeholders.
    bool absoluta = false;
};

// Collects the templates of every store source, expands them, adds the guesses and returns
// existing candidates without repeats, refused places or nested folders. The order of the steps
// decides which source a folder is credited to.
std::vector<UbicacionTienda> marcadores_con(Contexto& c, const biblioteca::Juego& juego, const MarcadoresRuta& marcadores,
                                            const savevyr::seguro::Protegidas& protegidas, const Adivinanza& adivinanza) {
    const bd_vornelle::Tablas& tablas = c.tablas();
    // (template, source); a template named twice keeps its first source.
    std::vector<PlantillaTienda> plantillas;
    auto anadir = [&](std::string plantilla, std::string fuente, bool absoluta = false) {
        for (const auto& p : plantillas)
            if (p.plantilla == plantilla) return;
        plantillas.push_back({std::move(plantilla), std::move(fuente), absoluta});
    };
    for (auto& p : plantillas_steam(c, juego, marcadores)) anadir(std::move(p), "steam");
    for (auto& p : plantillas_conocidas(tablas, juego)) anadir(std::move(p), "comunidad");
    const std::string tienda = biblioteca::nombre_tienda(juego.tienda);
    for (auto& p : plantillas_de_tienda(c.tiendas(), juego)) anadir(std::move(p), tienda);
    // The launcher's own folder comes from the registry, not from a placeholder.
    if (juego.tienda == biblioteca::Tienda::ubisoft)
        if (auto patron = patron_ubisoft(juego.id_tienda)) anadir(std::move(*patron), tienda, true);
    if (es_steam(juego) && tiendas::epic_catalogo::segmento_valido(juego.id_tienda))
        anadir("<root>/userdata/<storeUserId>/" + juego.id_tienda + "/remote", "steam_nube");
    // With the active account known, its own user data, not every account's.
    if (marcadores.cuenta_steam) {
        // For the account 123 and the app 480, "<root>/userdata/<storeUserId>/480/remote" becomes
        // "<root>/userdata/123/480/remote". This runs after anadir has compared the templates, so
        // two of them may become equal here; tomar drops the repeated folders.
        const std::string cuenta = "<root>/userdata/" + std::to_string(*marcadores.cuenta_steam);
        for (auto& p : plantillas) p.plantilla = nucleo::texto::reemplazar_todo(p.plantilla, "<root>/userdata/<storeUserId>", cuenta);
    }

    std::vector<UbicacionTienda> r;
    std::unordered_set<std::string> vistas;
    // Different templates may lead to the same folder. The first one to reach it keeps its source,
    // and spellings that differ in case or separators count as one.
    auto tomar = [&](fs::path p, const std::string& fuente) {
        if (vistas.insert(clave(p.string())).second) r.push_back({std::move(p), fuente});
    };
    // The guesses are folders of this machine already; they keep their place after the stores'.
    auto expandir_una = [&](const PlantillaTienda& p) {
        auto rutas = p.absoluta ? expandir_comodines(p.plantilla) : expandir(p.plantilla, juego, marcadores);
        for (auto& ruta : rutas) tomar(std::move(ruta), p.fuente);
    };
    // The general userdata folder waits until the guesses are in, so a folder that another source
    // also names is credited to that source.
    for (const auto& p : plantillas)
        if (p.fuente != "steam_nube") expandir_una(p);
    for (const auto& g : adivinanza.ubicaciones) tomar(g.ruta, g.origen);
    for (const auto& p : plantillas)
        if (p.fuente == "steam_nube") expandir_una(p);

    // A place no copy may touch goes before the nesting rule: a bad rule naming the whole profile
    // must not take the game's real folders below it along when it is refused.
    std::erase_if(r, [&](const UbicacionTienda& u) { return !segura({u.ruta.string(), T::partida, {}}, protegidas); });
    // A folder found twice, once inside another found folder, is covered by the outer one.
    std::vector<std::string> textos;
    // The texts are copied before anything is erased: erase_if moves elements while it works, so
    // the predicate must not compare against the list it is changing.
    for (const auto& u : r) textos.push_back(u.ruta.string());
    std::erase_if(r, [&](const UbicacionTienda& u) { return !tiendas::epic_catalogo::fuera_de_carpetas(textos, u.ruta.string()); });
    return r;
}

std::vector<fs::path> solo_rutas(std::vector<UbicacionTienda> l) {
    std::vector<fs::path> r;
    for (auto& u : l) r.push_back(std::move(u.ruta));
    return r;
}

}  // namespace

std::vector<UbicacionTienda> plantillas_de_tiendas(Contexto& c, const biblioteca::Juego& juego,
                                                   const MarcadoresRuta& marcadores) {
    // Not named again, but it has to live until the return expression is done, because the
    // registry reads happen inside it.
    const plataforma::LecturasAgrupadas lecturas;
    return marcadores_con(c, juego, marcadores, protegidas_con(marcadores), adivinar_ubicaciones(c, juego, marcadores));
}

std::vector<fs::path> ubicaciones_de_tiendas(Contexto& c, const biblioteca::Juego& juego, const MarcadoresRuta& marcadores) {
    return solo_rutas(plantillas_de_tiendas(c, juego, marcadores));
}

// For callers that resolve many games: the machine's protected folders are passed in and only the
// game's own roots are added per call.
std::vector<fs::path> ubicaciones_de_tiendas(Contexto& c, const biblioteca::Juego& juego, const MarcadoresRuta& marcadores,
                                             const savevyr::seguro::Protegidas& de_la_maquina) {
    const plataforma::LecturasAgrupadas lecturas;
    return solo_rutas(
        marcadores_con(c, juego, marcadores, protegidas_con(de_la_maquina, marcadores), adivinar_ubicaciones(c, juego, marcadores)));
}

std::vector<std::pair<std::string, std::string>> reglas_config(Contexto& c, const biblioteca::Juego& juego) {
    std::vector<std::pair<std::string, std::string>> r;
    c.tablas().reglas.leer([&](const bd_vornelle::Reglas* t) {
        if (!t) return;
        // The store id's entry wins whole; the entry by name is consulted only when there is none,
        // and the two are not joined.
        if (auto it = t->config_por_tienda.find(juego.id); it != t->config_por_tienda.end()) r = it->second;
        else if (auto it2 = t->config_por_nombre.find(bd_vornelle::normalizar_nombre(juego.nombre));
                 it2 != t->config_por_nombre.end())
            r = it2->second;
    });
    // unique drops only neighbours that are equal, so the list must be sorted first. Pairs sort by
    // kind and then by template, which also gives a steady order.
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    return r;
}

RutasConfig rutas_config_bd(Contexto& c, const biblioteca::Juego& juego, const MarcadoresRuta& marcadores) {
    RutasConfig r;
    for (const auto& [tipo, plantilla] : reglas_config(c, juego)) {
        // A registry rule holds the key as it stands and gets no placeholder expansion. It is
        // checked here, before it can compete with the learned keys for being chosen. Kinds other
        // than these two are ignored.
        if (tipo == "registry") {
            if (savevyr::seguro::comprobar_clave_registro(plantilla)) r.claves.push_back(plantilla);
        } else if (tipo == "config") {
            for (auto& p : expandir(plantilla, juego, marcadores)) r.config.push_back(std::move(p));
        }
    }
    return r;
}

std::vector<std::string> claves_aprendidas(Contexto& c, std::string_view id) {
    std::set<std::string> claves, no_son;
    {
        // The sets are copied out within this block, so the learned data is released before the
        // rule tables are read and the two are not held together. A game with nothing learned
        // leaves early with an empty list.
        auto g = c.bloquear_aprendido();
        auto it = g.datos.juegos.find(std::string(id));
        if (it == g.datos.juegos.end()) return {};
        claves.insert(it->second.claves.begin(), it->second.claves.end());
        no_son.insert(it->second.no_son.begin(), it->second.no_son.end());
    }
    auto r = bd_vornelle::claves_no_excluidas(c.tablas(), claves, no_son);
    std::sort(r.begin(), r.end());
    return r;
}

namespace {

// Builds the list as texts and types, leaving lugar empty. Several steps rely on what the list
// holds at that moment, so they cannot be reordered freely.
std::vector<UbicacionResuelta> resolver_textos(Contexto& c, const biblioteca::Juego& juego) {
    // Many registry reads follow (the user's folders, Steam, the protected list): one look at
    // the registry serves them all.
    const plataforma::LecturasAgrupadas lecturas;
    savevyr::Estado& estado = c.estado();
    // One copy of the settings serves the whole call, so a change made meanwhile cannot mix two
    // states in one result.
    const savevyr::Ajustes ajustes = estado.ajustes();
    const auto copias = estado.carpetas_de_copias(fs::path(ajustes.carpeta));
    std::vector<std::string> textos_manuales;
    if (auto it = ajustes.manuales.find(juego.id); it != ajustes.manuales.end()) textos_manuales = it->second;
    // Registry entries are skipped because a key has no place in a folder tree and could not lie
    // inside a backup folder.
    auto fuera_de_copias = [&](Lista& l) {
        std::erase_if(l, [&](const UbicacionResuelta& u) {
            return u.tipo != T::registro && savevyr::rutas::dentro_de_alguna(fs::path(u.ruta), copias);
        });
    };
    // 1, 2. Placeholders (the game's own: its Wine prefix's folders when it runs in one) and the
    // user's own folders.
    const MarcadoresRuta marcadores = marcadores_de_juego(juego);
    // Gathered once per call: every location of every source is tested against them.
    const auto protegidas = protegidas_con(marcadores);
    auto seguras = [&](Lista& l) { std::erase_if(l, [&](const UbicacionResuelta& u) { return !segura(u, protegidas); }); };

    // Emulated games take their folders from the emulator and the user alone and return here: no
    // store templates, database rules, learned data or name search apply to them. The two closing
    // filters are the same as for other games.
    if (juego.tienda == biblioteca::Tienda::emuvyr) {
        Lista l;
        const auto carpetas = c.emuladores()->carpetas_emulador(juego);
        for (const auto& p : carpetas.partidas) l.push_back({p.string(), T::partida, {}});
        for (const auto& p : carpetas.estados) l.push_back({p.string(), T::partida, {}});
        for (const auto& t : textos_manuales)
            if (auto p = ar::ruta_de_texto(t); p && ar::existe(*p)) agregar(l, p->string(), T::manual);
        fuera_de_copias(l);
        seguras(l);
        return l;
    }

    const TablaMarcadores tabla = tabla_marcadores(marcadores);
    // Protected folders are removed already at this point, not just at the end: a manual folder in
    // this list switches the name search off, and one that is going to be refused must not do
    // that.
    std::vector<std::string> manuales;
    for (const auto& t : textos_manuales)
        if (auto p = ar::ruta_de_texto(t); p && ar::existe(*p) && !protegidas.protegida(*p))
            manuales.push_back(p->string());

    // 3, 4. Store locations, or folders found by the game's name.
    const Adivinanza adivinanza = adivinar_ubicaciones(c, juego, marcadores);
    const auto tiendas = solo_rutas(marcadores_con(c, juego, marcadores, protegidas, adivinanza));
    Lista l;
    if (!tiendas.empty()) {
        // Added directly, without agregar, because marcadores_con has already removed repeats and
        // nested folders.
        for (const auto& p : tiendas) l.push_back({p.string(), T::partida, {}});
        if (ajustes.config) {
            // 5. Configuration search from the game's folder above each store location.
            std::vector<std::string> raices;
            // Roots are brought to clave form so that dentro can compare them with t. A
            // placeholder without a value becomes an empty text.
            auto valor = [&](const char* m) -> std::string {
                auto v = valor_marcador(marcadores.pares, m);
                return v ? clave(*v) : std::string();
            };
            const std::string docs = valor("<winDocuments>"), home = valor("<home>");
            for (const std::string& r : {docs + "\\my games", docs, home + "\\saved games", valor("<winAppData>"),
                                         valor("<winLocalAppData>"), home + "\\appdata\\locallow",
                                         valor("<winProgramData>"), home})
                if (!r.empty()) raices.push_back(r);
            std::optional<std::string> instalacion;
            if (juego.carpeta && !juego.carpeta->empty())
                if (auto p = ar::ruta_de_texto(*juego.carpeta)) instalacion = clave(p->string());
            std::vector<fs::path> resultado;
            for (const auto& loc : tiendas) {
                const std::string t = clave(loc.string());
                // Below userdata come account and app numbers, not a publisher's or game's folder,
                // so the counting of pieces further down does not apply.
                if (t.find("\\userdata\\") != std::string::npos) continue;
                if (instalacion && t.starts_with(*instalacion)) continue;
                const std::string* mejor = nullptr;
                for (const auto& r : raices)
                    if (dentro(t, r) && (!mejor || r.size() > mejor->size())) mejor = &r;
                if (!mejor) continue;
                std::vector<std::string> resto;
                // Steps over the separator that dentro has confirmed. The loop therefore runs at
                // least once and resto has a first element, which resto.front() below depends on.
                std::size_t i = mejor->size() + 1;
                while (i <= t.size()) {
                    auto fin = t.find('\\', i);
                    if (fin == std::string::npos) fin = t.size();
                    resto.push_back(t.substr(i, fin - i));
                    i = fin + 1;
                }
                // Below roaming, "sega\foo\saves" counts two pieces, publisher and game, while
                // "foo\saves" counts one. LocalLow counts two whatever the name, as its folders
                // are usually arranged by company and then game.
                const std::size_t guardar =
                    (std::find(kCarpetasEditor.begin(), kCarpetasEditor.end(), resto.front()) != kCarpetasEditor.end() ||
                     mejor->ends_with("locallow"))
                        ? 2
                        : 1;
                // A location no deeper than those pieces has no separate game folder above it:
                // "foo" alone, with one piece to keep, is skipped.
                if (resto.size() <= guardar) continue;
                const std::size_t piezas_raiz = static_cast<std::size_t>(std::count(mejor->begin(), mejor->end(), '\\')) + 1;
                fs::path g;
                std::size_t n = 0;
                for (const auto& parte : loc) {
                    if (n++ >= piezas_raiz + guardar) break;
                    g /= parte;
                }
                buscar_archivos_config(estado, g, tiendas, 0, resultado);
            }
            for (const auto& p : resultado) l.push_back({p.string(), T::config, {}});
        }
    } else if (manuales.empty()) {
        // This branch runs when neither a store source nor the user supplied a folder, so guesses
        // by name do not compete with known places. The same hechos is passed to both searches
        // below.
        ListadosHechos hechos;
        const auto probables = buscar_por_nombre(c, juego, marcadores, &hechos);
        for (const auto& p : probables) l.push_back({p.string(), T::probable, {}});
        if (ajustes.config)
            for (const auto& p : configs_de_ubicaciones(estado, probables, &hechos)) l.push_back({p.string(), T::config, {}});
    }

    // 6. Learned folders replace what the name search found.
    std::vector<std::string> aprendidas;
    {
        const auto partidas = textos(l, T::partida);
        for (const auto& p : ubicaciones_aprendidas(c, juego)) {
            const std::string a = clave(p.string());
            bool choca = false;
            for (const auto& q : partidas) {
                const std::string k = clave(q);
                // Overlap in either direction rules a learned folder out: below a store location
                // it is covered already, and above one it would widen a place the store has named
                // precisely.
                if (a == k || dentro(a, k) || dentro(k, a)) choca = true;
            }
            if (!choca) aprendidas.push_back(p.string());
        }
        // Probable entries exist only when the name search ran, and then each config entry in the
        // list so far was found from those guesses. That is why both types go together.
        if (!aprendidas.empty() && !textos(l, T::probable).empty())
            std::erase_if(l, [](const UbicacionResuelta& u) { return u.tipo == T::probable || u.tipo == T::config; });
    }

    // 7 to 11. Database rules, learned configuration, registry keys and the engine's key.
    const RutasConfig bd = rutas_config_bd(c, juego, marcadores);
    std::vector<fs::path> config;
    // The setting governs configuration files and folders. The registry keys of the rules are used
    // below even when it is off.
    if (ajustes.config) {
        config = filtrar_con_aprendido(c, juego.id);
        config.insert(config.end(), bd.config.begin(), bd.config.end());
    }
    std::vector<std::string> candidatas = claves_aprendidas(c, juego.id);
    candidatas.insert(candidatas.end(), bd.claves.begin(), bd.claves.end());
    const auto claves_reglas = primera_clave_con_valores(candidatas);
    const auto claves_nombre = claves_por_nombre(c, juego);
    const auto& motor = adivinanza.clave_registro;

    // 12. Everything else through the adding rule.
    for (const auto& p : aprendidas) agregar(l, p, T::aprendida);
    for (const auto& p : config) agregar(l, p.string(), T::config);
    // Keys found by name pass the generic exclusions here. Learned keys went through them in
    // claves_aprendidas, and those of the engine and the database are added without this test.
    for (const auto& k : claves_nombre)
        if (!bd_vornelle::excluida_generica(c.tablas(), k)) agregar(l, k, T::registro);
    if (motor) agregar(l, *motor, T::registro);
    for (const auto& k : claves_reglas) agregar(l, k, T::registro);
    // Coming last, a manual folder equal to or inside a listed one adds nothing, while one above
    // listed entries replaces them. With "d:\foo\saves" learned, the manual "d:\foo" leaves a
    // single manual entry.
    for (const auto& p : manuales) agregar(l, p, T::manual);

    // 13. Generic exclusions of the database, for what was learned or found by name.
    std::erase_if(l, [&](const UbicacionResuelta& u) {
        return (u.tipo == T::aprendida || u.tipo == T::probable) && !no_excluida_por_plantilla(c.tablas(), u.ruta, manuales, tabla, juego);
    });
    // 14. What the community rejected for this game.
    std::unordered_set<std::string> rechazadas;
    c.tablas().reglas.leer([&](const bd_vornelle::Reglas* r) {
        if (!r) return;
        // Copied so that the comparison below runs after the rules' lock is released. As with the
        // other tables, the entry by store id hides the one by name.
        if (auto it = r->rechazadas_por_tienda.find(juego.id); it != r->rechazadas_por_tienda.end()) rechazadas = it->second;
        else if (auto it2 = r->rechazadas_por_nombre.find(bd_vornelle::normalizar_nombre(juego.nombre));
                 it2 != r->rechazadas_por_nombre.end())
            rechazadas = it2->second;
    });
    if (!rechazadas.empty())
        std::erase_if(l, [&](const UbicacionResuelta& u) {
            // Configuration, manual folders and registry keys are not subject to these rejections;
            // the manual folders are also handed to no_rechazada.
            return (u.tipo == T::partida || u.tipo == T::probable || u.tipo == T::aprendida) &&
                   !no_rechazada(u.ruta, manuales, tabla, juego, rechazadas);
        });
    // 15. Never the backups themselves; and never a protected place, whatever named it.
    fuera_de_copias(l);
    // Store locations and manual folders were tested earlier, but learned, name-found and database
    // configuration paths meet this test only here, so it has to stay after every addition.
    seguras(l);
    return l;
}

}  // namespace

std::vector<UbicacionResuelta> resolver_ubicaciones(Contexto& c, const biblioteca::Juego& juego) {
    auto l = resolver_textos(c, juego);
    // Done after all filters, so only the locations that remain are converted.
    for (auto& u : l) u.lugar = Ubicacion::de_texto(u.ruta);
    return l;
}

std::vector<UbicacionResuelta> ubicaciones_de_juego(Contexto& c, const biblioteca::Juego& juego) {
    auto l = resolver_ubicaciones(c, juego);
    const auto ajustes = c.estado().ajustes();
    // The iterator points into the local copy of the settings, which must therefore outlive the
    // filter below.
    auto it = ajustes.sin_copiar.find(juego.id);
    if (it == ajustes.sin_copiar.end()) return l;
    std::erase_if(l, [&](const UbicacionResuelta& u) {
        // The whole text has to match, ignoring ASCII case only. Separators are not unified as in
        // clave, and excluding a folder does not exclude a listed location below it.
        return std::any_of(it->second.begin(), it->second.end(),
                           [&](const std::string& t) { return nucleo::texto::iguales_sin_mayusculas_ascii(t, u.ruta); });
    });
    return l;
}

}  // namespace savevyr::bd
