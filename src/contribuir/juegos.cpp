/*
 * Turns the list of games into three lists of JSON records: how each game is installed, where its
 * saves and settings lie, and which games have no known location. For each installed game,
 * registros_de_juegos gathers paths from the user's choices, the learned data, the engine and the
 * name, and clasificar_ubicacion sorts each one into saves or settings. Paths become templates
 * before they are kept. The first source to name a place wins, so the order of the sources
 * matters. At the end, records already sent are dropped by fingerprint and each list is cut to its
 * maximum.
 */
#include "contribuir/juegos.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <system_error>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "contribuir/capacidades.hpp"
#include "contribuir/compartir.hpp"
#include "contribuir/hardware.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace contribuir {

namespace {

using nucleo::texto::minusculas;

// Tools, servers and extras that are never a game's record (searched in the lower-cased name).
constexpr std::array<std::string_view, 10> kIgnorados = {"steamworks",  "redistributable",  "battleye", "easyanticheat",
                                                         "steamvr",     "wallpaper engine", "soundtrack", "dedicated server",
                                                         "sdk",         "benchmark"};
// Compared with the whole lower-cased folder name: "Config" matches, "myconfig" does not.
constexpr std::array<std::string_view, 9> kCarpetasConfig = {"config",        "configs",     "cfg",   "settings", "hardwaresettings",
                                                             "configuration", "preferences", "prefs", "options"};
constexpr std::array<std::string_view, 7> kCarpetasPartida = {"saves", "save", "savegames", "savegame", "savedata",
                                                              "savedgames", "saved games"};
// Written without the dot and in lower case, as extension() returns them for a lower-cased name.
constexpr std::array<std::string_view, 4> kExtPartida = {"sav", "save", "sv", "savegame"};
// Searched anywhere in the name of an xml, txt or json file, so "option" also finds
// "options.json".
constexpr std::array<std::string_view, 8> kPalabrasConfig = {"option", "setting", "config", "profile",
                                                             "remapping", "keybind", "control", "input"};
// Broader than es_archivo_config for xml: "data.xml" counts as settings in a folder's tally,
// though on its own it would not be taken for a settings file.
constexpr std::array<std::string_view, 4> kExtConfigRecuento = {"ini", "cfg", "conf", "xml"};

// Stops the tally in a huge folder; the proportions are then judged on the files seen so far.
constexpr std::size_t kMaximoRecuento = 500;
constexpr int kNivelesRecuento = 4;  // the folder and three levels below it

template <std::size_t N>
bool en(const std::array<std::string_view, N>& tabla, std::string_view t) {
    return std::find(tabla.begin(), tabla.end(), t) != tabla.end();
}

// The text after the last dot: "a.b.sav" gives "sav" and ".ini" gives "ini". A name without a dot,
// or ending in one, gives an empty text, which is in none of the tables.
std::string extension(std::string_view nombre_minusculas) {
    const auto punto = nombre_minusculas.rfind('.');
    return punto == std::string_view::npos ? std::string() : std::string(nombre_minusculas.substr(punto + 1));
}

// For records and comparisons only. Replaced bytes mean the text may no longer name the file, so
// disk access must use the path itself.
std::string texto(const fs::path& p) { return nucleo::utf8::con_sustitucion(p.string()); }

// The last component as written, separators of either kind.
std::string ultimo_componente(std::string_view ruta) {
    while (!ruta.empty() && (ruta.back() == '/' || ruta.back() == '\\')) ruta.remove_suffix(1);
    // "C:\Juegos\Uno\" gives "Uno"; a text of separators alone gives an empty one.
    const auto barra = ruta.find_last_of("/\\");
    return std::string(barra == std::string_view::npos ? ruta : ruta.substr(barra + 1));
}

std::string nombre_minusculas(const fs::path& ruta) { return minusculas(ultimo_componente(texto(ruta))); }

// Only what is there itself: a link is never followed into another place.
bool carpeta_real(const fs::path& p) {
    // symlink_status describes the link itself, so a link to a folder is not a folder here. A
    // missing path or an error gives false.
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(p, ec)) && !ec;
}
bool archivo_real(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(p, ec)) && !ec;
}

// The readable entries of a folder, in listing order; none when it cannot be read.
std::vector<fs::directory_entry> entradas(const fs::path& carpeta) {
    std::vector<fs::directory_entry> r;
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec), fin;
    // An error midway ends the loop and keeps the entries read until then.
    for (; !ec && it != fin; it.increment(ec)) r.push_back(*it);
    return r;
}

// Inside (or equal to) one of the folders, compared as the save engine compares paths.
bool dentro_de_alguna(const fs::path& ruta, const std::vector<fs::path>& carpetas) {
    // Both sides are brought to one form, so "/Datos/A/../Copias/" and "/datos/copias" compare
    // equal. The root keeps its only slash.
    auto clave = [](const fs::path& p) {
        std::string t = minusculas(texto(p.lexically_normal()));
        std::replace(t.begin(), t.end(), '\\', '/');
        while (t.size() > 1 && t.back() == '/') t.pop_back();
        return t;
    };
    const std::string r = clave(ruta);
    for (const auto& c : carpetas) {
        const std::string k = clave(c);
        // An empty key would be a prefix of everything, and each absolute path would seem to lie
        // inside it.
        if (k.empty()) continue;
        // The character after the prefix must be a slash, or "/copias2" would pass as inside
        // "/copias". The root needs its own case because its slash is already part of the prefix.
        if (r == k || (r.size() > k.size() && r.compare(0, k.size(), k) == 0 && (r[k.size()] == '/' || k == "/"))) return true;
    }
    return false;
}

std::string texto_tienda(const biblioteca::Juego& j) { return biblioteca::nombre_tienda(j.tienda); }

// The keys every record here starts with. Their order is part of the fingerprint, so changing it
// would make records already sent look new.
Json cabecera(const biblioteca::Juego& j) {
    Json r = Json::object();
    r["juego"] = j.nombre;
    const std::string tienda = texto_tienda(j);
    r["launcher"] = tienda == "sinlauncher" ? std::string() : tienda;
    r["id_tienda"] = id_tienda_para_envio(j);
    return r;
}

// A text field of a record, or none; read in place, as every record is compared with many.
const std::string* valor_texto(const Json& r, const char* clave) {
    auto it = r.find(clave);
    if (it == r.end() || !it->is_string()) return nullptr;
    return &it->get_ref<const std::string&>();
}

// Two missing fields are equal, since both pointers are null; a missing field and a present one
// differ.
bool mismo_valor(const std::string* a, const std::string* b) { return a == b || (a && b && *a == *b); }
// Against a plain text, a missing field never matches.
bool mismo_valor(const std::string* a, std::string_view b) { return a && *a == b; }

bool mismo_campo(const Json& a, const Json& b, const char* clave) { return mismo_valor(valor_texto(a, clave), valor_texto(b, clave)); }

// Whether two records of a game name the same place in the same way.
bool mismo_lugar(const Json& a, const Json& b) {
    // The origin is left out, so one place found by two sources is the same place. "tipo" and
    // "clase" count, so an excluded save and a found save with the same template are both kept.
    return mismo_campo(a, b, "plantilla") && mismo_campo(a, b, "juego") && mismo_campo(a, b, "tipo") &&
           mismo_campo(a, b, "clase");
}

// A record the learned data or the user's exclusions give: one that repeats a place this game's
// records already name is dropped.
void anadir_sin_repetir(std::vector<Json>& lista, std::size_t desde, Json registro) {
    // desde is the index of this game's first record; records of earlier games are not compared.
    for (std::size_t i = desde; i < lista.size(); ++i)
        if (mismo_lugar(lista[i], registro)) return;
    lista.push_back(std::move(registro));
}

// Gives the path as a template, or nothing when it has no template, lies among the backup copies,
// is excluded or is already known. Every path that clasificar_ubicacion finds passes through here.
std::optional<Elemento> elemento(const fs::path& ruta, bool es_config, const ContextoRecorrido& c) {
    auto t = c.lugares->plantilla(*c.juego, ruta);
    if (!t) return std::nullopt;
    if (dentro_de_alguna(ruta, c.lugares->ajustes().copias)) return std::nullopt;
    if (c.lugares->carpeta_excluida(*t)) return std::nullopt;
    // Known settings are compared without regard to ASCII case, known save templates exactly.
    if (es_config) {
        if (par_conocido(c.config, "config", *t)) return std::nullopt;
    } else if (std::find(c.plantillas.begin(), c.plantillas.end(), *t) != c.plantillas.end()) {
        return std::nullopt;
    }
    return Elemento{std::move(*t), es_config, ruta};
}

// Paths found by clasificar_ubicacion, before elemento filters them. A path can be a single file
// as well as a folder.
struct Halladas {
    std::vector<fs::path> partidas;
    std::vector<fs::path> config;
};

// Looks at the folder's children and grandchildren. A folder whose name matches is taken whole and
// not entered, so "uno/saves" is found under the start, but "uno/dos/saves" is not.
void buscar_subcarpetas(const fs::path& carpeta, int nivel, LugaresPasada& lugares, Halladas& h) {
    for (const auto& e : entradas(carpeta)) {
        if (!carpeta_real(e.path())) continue;
        const std::string n = nombre_minusculas(e.path());
        if (lugares.ruido(n, true)) continue;
        if (en(kCarpetasConfig, n)) h.config.push_back(e.path());
        else if (en(kCarpetasPartida, n)) h.partidas.push_back(e.path());
        else if (nivel == 0) buscar_subcarpetas(e.path(), 1, lugares, h);
    }
}

// Looks only at files directly in the folder, since its subfolders are judged by their own names.
bool tiene_partida_propia(const fs::path& carpeta) {
    for (const auto& e : entradas(carpeta))
        if (archivo_real(e.path()) && es_archivo_partida(nombre_minusculas(e.path()))) return true;
    return false;
}

void contar(const fs::path& carpeta, int nivel, LugaresPasada& lugares, Recuento& r) {
    for (const auto& e : entradas(carpeta)) {
        // The tally is shared by all levels, so once it reaches 500 each level stops at its next
        // entry.
        if (r.partidas + r.config + r.otros >= kMaximoRecuento) return;
        const std::string n = nombre_minusculas(e.path());
        if (carpeta_real(e.path())) {
            if (lugares.ruido(n, true)) continue;
            // The starting folder is level 0 and the last one entered is level 3.
            if (nivel + 1 < kNivelesRecuento) contar(e.path(), nivel + 1, lugares, r);
            continue;
        }
        if (!archivo_real(e.path()) || lugares.ruido(n, false)) continue;
        // The save extension is tested first, so each file adds to exactly one of the three
        // counts.
        const std::string ext = extension(n);
        if (en(kExtPartida, ext)) ++r.partidas;
        else if (en(kExtConfigRecuento, ext) || es_archivo_config(n)) ++r.config;
        else ++r.otros;
    }
}

}  // namespace

std::string id_tienda_para_envio(const biblioteca::Juego& j) {
    const std::string tienda = texto_tienda(j);
    if (tienda == "sinlauncher" || tienda == "emuvyr") return "";
    // An id with this prefix gives no store id, whatever the store's name is. The prefix has 12
    // characters, so the length test holds whenever the prefix matches.
    if (j.id.size() > 11 && j.id.starts_with("sinlauncher:")) return "";
    return j.id_tienda;
}

// The common start of every location record. Callers add "tipo", "clase" and "_ruta" afterwards,
// in that order, which keeps the written text stable for the fingerprint.
Json registro_ubicacion_base(const biblioteca::Juego& j, std::string_view plantilla, std::string_view origen) {
    Json r = cabecera(j);
    r["plantilla"] = std::string(plantilla);
    r["origen"] = std::string(origen);
    return r;
}

void anadir_ubicacion(const biblioteca::Juego& j, std::vector<Json>& lista, const Elemento& e, std::string_view origen) {
    Json r = registro_ubicacion_base(j, e.plantilla, origen);
    if (e.es_config) r["tipo"] = "config";
    // Searches the whole list, not just this game's part, and tells games apart by name. The
    // record already there keeps its origin. A save has no "tipo", so it never clashes with a
    // settings record for the same template.
    for (const auto& otro : lista)
        if (mismo_valor(valor_texto(otro, "plantilla"), e.plantilla) && mismo_valor(valor_texto(otro, "juego"), j.nombre) &&
            mismo_campo(otro, r, "tipo"))
            return;
    r["_ruta"] = texto(e.ruta);
    lista.push_back(std::move(r));
}

bool par_conocido(const std::vector<std::pair<std::string, std::string>>& pares, std::string_view tipo,
                  std::string_view plantilla) {
    // The kind must match exactly; the template or key is compared without regard to ASCII case.
    return std::any_of(pares.begin(), pares.end(), [&](const auto& p) {
        return p.first == tipo && nucleo::texto::iguales_sin_mayusculas_ascii(p.second, plantilla);
    });
}

// Decides whether a registry key may go into a record: it must lie under the current user's
// Software branch and must not contain a user name or a long number.
bool clave_registro_valida(std::string_view clave, std::string_view usuario_so, std::string_view usuario_tienda) {
    const std::string k = minusculas(clave);
    // The prefix is 14 characters long, so no shorter text can match it.
    if (nucleo::utf8::caracteres(k) < 14 || !k.starts_with("hkcu\\software\\")) return false;
    const std::string usuario = minusculas(usuario_so);
    // A name of one or two characters would turn up by chance in many keys, so it is not searched
    // for. A longer one refuses the key wherever it appears, even inside a word.
    if (nucleo::utf8::caracteres(usuario) > 2 && k.find(usuario) != std::string::npos) return false;
    // The empty test is needed because an empty text is found in every key, and all of them would
    // be refused.
    if (!usuario_tienda.empty() && k.find(minusculas(usuario_tienda)) != std::string::npos) return false;
    std::size_t i = 0;
    // Goes through the components between backslashes. The last one ends at k.size(), and the step
    // past it ends the loop.
    while (i <= k.size()) {
        auto fin = k.find('\\', i);
        if (fin == std::string::npos) fin = k.size();
        const std::string_view c = std::string_view(k).substr(i, fin - i);
        // A component made of digits alone is refused from eight digits on: "12345678" is, while
        // "1234567" and "v12345678" are not.
        if (c.size() >= 8 && std::all_of(c.begin(), c.end(), [](char x) { return x >= '0' && x <= '9'; })) return false;
        i = fin + 1;
    }
    return true;
}

// ini, cfg and conf are enough by themselves; xml, txt and json also need a telling word in the
// name, so "keybinds.json" is accepted and "data.json" is not.
bool es_archivo_config(std::string_view nombre) {
    const std::string n = minusculas(nombre);
    const std::string ext = extension(n);
    if (ext == "ini" || ext == "cfg" || ext == "conf") return true;
    if (ext == "xml" || ext == "txt" || ext == "json")
        return std::any_of(kPalabrasConfig.begin(), kPalabrasConfig.end(),
                           [&](std::string_view p) { return n.find(p) != std::string::npos; });
    return false;
}

bool es_archivo_partida(std::string_view nombre) { return en(kExtPartida, extension(minusculas(nombre))); }

// Looks in the folder and one level below, without following links: "uno/a.sav" is enough, but a
// file found only in "uno/dos" is not. registros_de_juegos uses it to discard guessed folders with
// nothing in them.
bool tiene_archivos(const fs::path& carpeta) {
    for (const auto& e : entradas(carpeta)) {
        if (archivo_real(e.path())) return true;
        if (!carpeta_real(e.path())) continue;
        for (const auto& dentro : entradas(e.path()))
            if (archivo_real(dentro.path())) return true;
    }
    return false;
}

Recuento contar_archivos(const fs::path& carpeta, LugaresPasada& lugares) {
    Recuento r;
    contar(carpeta, 0, lugares, r);
    return r;
}

// Decides by the narrowest evidence first: a single file by its name, a folder by its own name,
// then by the names of its subfolders, and last by a count of its files.
std::vector<Elemento> clasificar_ubicacion(const fs::path& ruta, const ContextoRecorrido& c) {
    const std::string nombre = nombre_minusculas(ruta);
    Halladas h;
    // A file that does not look like settings is taken for a save, whatever its extension.
    if (archivo_real(ruta)) {
        (es_archivo_config(nombre) ? h.config : h.partidas).push_back(ruta);
    } else if (en(kCarpetasConfig, nombre)) {
        h.config.push_back(ruta);
    } else if (en(kCarpetasPartida, nombre)) {
        h.partidas.push_back(ruta);
    } else {
        buscar_subcarpetas(ruta, 0, *c.lugares, h);
        // Listing order depends on the file system; sorting gives the same records in the same
        // order on each pass.
        std::sort(h.partidas.begin(), h.partidas.end());
        std::sort(h.config.begin(), h.config.end());
        if (!h.partidas.empty() || !h.config.empty()) {
            // The folder holds loose saves besides its named subfolders, so it is added too, after
            // the sort so that it stays first.
            if (tiene_partida_propia(ruta)) h.partidas.insert(h.partidas.begin(), ruta);
        } else {
            // With 4 settings files and 1 other, 20 >= 20 makes it settings; with 3 and 1, 15 < 16
            // leaves it as saves. A folder where nothing was counted is also taken for saves.
            const Recuento n = contar_archivos(ruta, *c.lugares);
            // Settings only where settings files are four in five of the files, and no save is among them.
            const bool config = n.config > 0 && n.partidas == 0 && 5 * n.config >= 4 * (n.config + n.otros);
            (config ? h.config : h.partidas).push_back(ruta);
        }
    }
    // Saves come before settings, an order that carries through to the final list.
    std::vector<Elemento> r;
    for (const auto& p : h.partidas)
        if (auto e = elemento(p, false, c)) r.push_back(std::move(*e));
    for (const auto& p : h.config)
        if (auto e = elemento(p, true, c)) r.push_back(std::move(*e));
    return r;
}

bool ya_enviado(const std::set<std::string>& enviadas, const std::string& huella) { return enviadas.count(huella) > 0; }

// The guardados, horas and emulados members of v are used without a test, so all three must be
// set.
RegistrosJuegos registros_de_juegos(const Vecinos& v, const std::vector<biblioteca::Juego>& juegos,
                                    const std::set<std::string>& enviadas) {
    RegistrosJuegos r;
    const auto lugares = v.guardados->empezar_pasada();
    const AjustesGuardado& ajustes = lugares->ajustes();
    std::map<std::string, std::vector<std::string>> exes;
    {
        // The guard lives only in this block: the program names are copied out, and the map is
        // released before the slow walk over the disk.
        auto g = v.horas->mapa.bloquear();
        for (const auto& [id, registro] : *g) exes[id] = registro.exes;
    }
    // Worked out once for all the games and looked up by id in the loop.
    const auto emulados = v.emulados->registros_emulados(juegos);
    const std::string usuario_so = lugares->usuario_so(), usuario_tienda = lugares->usuario_tienda();
    auto lista_de = [](const std::map<std::string, std::vector<std::string>>& m, const std::string& id) {
        auto it = m.find(id);
        return it == m.end() ? std::vector<std::string>() : it->second;
    };
    // A learned or excluded path as a template, with the checks every such path goes through.
    auto plantilla_de = [&](const biblioteca::Juego& j, const fs::path& ruta) -> std::optional<std::string> {
        // The same checks as in elemento except whether the place is already known, which callers
        // test for themselves where it matters.
        auto t = lugares->plantilla(j, ruta);
        if (!t || dentro_de_alguna(ruta, ajustes.copias) || lugares->carpeta_excluida(*t)) return std::nullopt;
        return t;
    };
    auto agregar = [&](const biblioteca::Juego& j, const ContextoRecorrido& c, const fs::path& ruta, std::string_view origen,
                       bool solo_plantillas_completas) {
        for (const auto& e : clasificar_ubicacion(ruta, c)) {
            // A complete template starts with a placeholder and has something below it:
            // "<x>/saves" passes, while "<x>" alone or a plain path does not. Only folders guessed
            // from the name are held to this.
            if (solo_plantillas_completas && (e.plantilla.empty() || e.plantilla.front() != '<' || e.plantilla.find('/') == std::string::npos))
                continue;
            anadir_ubicacion(j, r.ubicaciones, e, origen);
        }
    };

    for (const auto& j : juegos) {
        if (!j.instalado) continue;
        // An emulated game gives at most its ready-made record; none of the location steps below
        // apply to it.
        if (j.tienda == biblioteca::Tienda::emuvyr) {
            if (auto it = emulados.find(j.id); it != emulados.end()) r.juegos.push_back(it->second);
            continue;
        }
        const std::string nombre = minusculas(j.nombre);
        if (std::any_of(kIgnorados.begin(), kIgnorados.end(), [&](std::string_view p) { return nombre.find(p) != std::string::npos; }))
            continue;

        // How it is installed, when the database lacks any of it.
        const ConocidoJuego conocido = lugares->conocido(j);
        Json juego = cabecera(j);
        // Without a folder, both texts stay empty, and an empty text never counts as lacking
        // below.
        const std::string install_dir = j.carpeta ? ultimo_componente(*j.carpeta) : std::string();
        const std::string main_exe = j.carpeta ? lugares->exe_principal(j) : std::string();
        const std::vector<std::string> suyos = lista_de(exes, j.id);
        juego["install_dir"] = install_dir;
        juego["main_exe"] = main_exe;
        juego["exes"] = suyos;
        // The folder name is looked up in lower case and the programs as written: "MiJuego" is
        // searched as "install_dir:mijuego". A single missing hint is enough to send the whole
        // record.
        bool falta = (!install_dir.empty() && !conocido.pistas.count("install_dir:" + minusculas(install_dir))) ||
                     (!main_exe.empty() && !conocido.pistas.count("main_exe:" + main_exe));
        for (const auto& e : suyos) falta = falta || !conocido.pistas.count("exe:" + e);
        if (falta) r.juegos.push_back(std::move(juego));

        const ContextoRecorrido c{lugares.get(), &j, conocido.plantillas, conocido.config};
        // Marks where this game's locations begin, so that anadir_sin_repetir compares only with
        // them.
        const std::size_t desde = r.ubicaciones.size();
        // The user's own paths go first, so a place also found by a later source keeps "manual" as
        // its origin.
        for (const auto& t : lista_de(ajustes.manuales, j.id)) agregar(j, c, fs::path(t), "manual", false);

        const AprendidoJuego aprendido = lugares->aprendido(j);
        for (const auto& carpeta : aprendido.carpetas)
            agregar(j, c, carpeta, aprendido.por_proceso.count(carpeta.string()) ? "proceso" : "observada", false);

        // These paths are already known to be settings, so they skip clasificar_ubicacion and
        // become records directly.
        for (const auto& p : aprendido.solo_config) {
            auto t = plantilla_de(j, fs::path(p));
            if (!t || par_conocido(conocido.config, "config", *t)) continue;
            Json reg = registro_ubicacion_base(j, *t, "proceso");
            reg["tipo"] = "config";
            reg["_ruta"] = p;
            anadir_sin_repetir(r.ubicaciones, desde, std::move(reg));
        }
        // A registry key stands in for the template and has no "_ruta", as there is no file behind
        // it.
        for (const auto& k : aprendido.claves) {
            if (!clave_registro_valida(k, usuario_so, usuario_tienda) || par_conocido(conocido.config, "registry", k)) continue;
            Json reg = registro_ubicacion_base(j, k, "proceso");
            reg["tipo"] = "registro";
            anadir_sin_repetir(r.ubicaciones, desde, std::move(reg));
        }
        // Records a place the user or the learned data ruled out. "tipo" says it was removed, and
        // "clase" whether it was a registry key, settings or saves.
        auto quitada = [&](const std::string& p, std::string_view origen) {
            if (nucleo::texto::minusculas_ascii(p).starts_with("hkcu\\")) {
                if (!clave_registro_valida(p, usuario_so, usuario_tienda) || lugares->clave_excluida(p)) return;
                Json reg = registro_ubicacion_base(j, p, origen);
                reg["tipo"] = "quitada";
                reg["clase"] = "registry";
                anadir_sin_repetir(r.ubicaciones, desde, std::move(reg));
                return;
            }
            // The path counts as settings only if the learned data lists it as such; otherwise it
            // is reported as a save.
            const bool config = std::any_of(aprendido.solo_config.begin(), aprendido.solo_config.end(),
                                            [&](const std::string& s) { return nucleo::texto::iguales_sin_mayusculas_ascii(s, p); });
            auto t = plantilla_de(j, fs::path(p));
            if (!t) return;
            Json reg = registro_ubicacion_base(j, *t, origen);
            reg["tipo"] = "quitada";
            reg["clase"] = config ? "config" : "save";
            anadir_sin_repetir(r.ubicaciones, desde, std::move(reg));
        };
        for (const auto& p : aprendido.no_son) quitada(p, "not_this_game");
        // A place in both lists keeps "not_this_game", because it was added first and the origin
        // is not compared.
        for (const auto& p : lista_de(ajustes.sin_copiar, j.id)) quitada(p, "not_copied");

        std::vector<fs::path> motor = lugares->carpetas_motor(j);
        // Without this, an empty folder would reach the file count and be reported as a save
        // location.
        std::erase_if(motor, [](const fs::path& p) { return !tiene_archivos(p); });
        for (const auto& carpeta : motor) agregar(j, c, carpeta, "motor", false);

        if (!lugares->con_ubicacion_de_tienda(j)) {
            Json informe = cabecera(j);
            informe["en_bd"] = false;
            informe["estado"] = "sin_ruta_conocida";
            r.informes.push_back(std::move(informe));
        }

        std::vector<fs::path> por_nombre;
        // Guessing by name is the weakest source, so it is used only when no save template is
        // known. Otherwise por_nombre stays empty and the settings search below finds nothing in
        // it.
        if (conocido.plantillas.empty()) {
            por_nombre = lugares->carpetas_por_nombre(j);
            std::erase_if(por_nombre, [](const fs::path& p) { return !tiene_archivos(p); });
            for (const auto& carpeta : por_nombre) agregar(j, c, carpeta, "candidata", true);
        }

        // Looks for single settings files near the folders found above, only when no settings are
        // known for the game.
        if (conocido.config.empty()) {
            auto cerca = [&](const std::vector<fs::path>& carpetas, std::string_view origen) {
                for (const auto& carpeta : carpetas) {
                    for (const auto& archivo : lugares->archivos_config(carpeta)) {
                        auto t = plantilla_de(j, archivo);
                        if (!t || t->front() != '<' || t->find('/') == std::string::npos) continue;
                        Json reg = registro_ubicacion_base(j, *t, origen);
                        reg["tipo"] = "config";
                        // Compared with the whole list, as in anadir_ubicacion, so a settings file
                        // already found by classification is not repeated.
                        const bool ya = std::any_of(r.ubicaciones.begin(), r.ubicaciones.end(), [&](const Json& o) {
                            return mismo_valor(valor_texto(o, "tipo"), "config") && mismo_valor(valor_texto(o, "plantilla"), *t) &&
                                   mismo_valor(valor_texto(o, "juego"), j.nombre);
                        });
                        if (ya) continue;
                        reg["_ruta"] = texto(archivo);
                        r.ubicaciones.push_back(std::move(reg));
                    }
                }
            };
            // The engine's folders go first, so a file reachable from both lists is recorded with
            // "motor".
            cerca(motor, "motor");
            cerca(por_nombre, "candidata");
        }
    }

    // Must come before the cuts below: otherwise records already sent would take up the places,
    // and new ones further down could be left out on every pass.
    for (auto* lista : {&r.ubicaciones, &r.informes, &r.juegos})
        std::erase_if(*lista, [&](const Json& reg) { return ya_enviado(enviadas, huella_registro(reg)); });
    // The cut keeps the front of the list, so the games that come first in juegos have priority.
    if (r.ubicaciones.size() > kMaximoUbicaciones) r.ubicaciones.resize(kMaximoUbicaciones);
    if (r.informes.size() > kMaximoInformes) r.informes.resize(kMaximoInformes);
    if (r.juegos.size() > kMaximoJuegos) r.juegos.resize(kMaximoJuegos);
    return r;
}

}  // namespace contribuir
