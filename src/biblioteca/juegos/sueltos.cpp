/*
 * Builds the list of games that no launcher reports: hand-added entries first, then games
 * discovered one per subfolder in the chosen and detected folders. A scan starts from the settings
 * copy shared through CopiaSueltos, adds the detected folders to its own local value, and works
 * out once how this PC starts a Windows program. Each candidate then becomes a Juego, either from
 * an executable or from a desktop entry. The settings reach the disk only through guardar_sueltos,
 * so a scan writes nothing here. Paths are compared as text without ASCII case, which is what
 * keeps a hand-added game from showing twice.
 */
#include "biblioteca/juegos/sueltos.hpp"

#include <algorithm>
#include <array>

#include "biblioteca/opciones_lanzar.hpp"
#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/rutas.hpp"
#include "plataforma/unidades.hpp"
#include "plataforma/wine.hpp"
#include "tiendas/exe_principal.hpp"
#include "tiendas/steam.hpp"

namespace biblioteca {

namespace {

using nucleo::texto::minusculas;

// Compared whole and in lower case, so "Steam" is passed over while a game folder such as
// "SteamWorld Dig" is not. New entries must be written in lower case.
constexpr std::array<std::string_view, 14> kCarpetasLanzador = {
    "origin", "gameforge", "ea app", "ea desktop", "ubisoft", "ubisoft game launcher", "battle.net",
    "riot games", "epic games", "gog galaxy", "rockstar games", "steam", "steamlibrary", "amazon games",
};
// Searched anywhere inside the lower-cased name, unlike the list above: "My Game Tools" is passed
// over because it contains "tools". A short word added here would hide many real games.
constexpr std::array<std::string_view, 10> kPalabrasNoJuego = {
    "launcher", "redist", "directx", "vcredist", "_commonredist", "installer", "setup", "uninstall", "support", "tools",
};
// Store names accepted for a hand-added game, matched exactly. Other text, empty included, leaves
// the game under Tienda::sinlauncher and never reaches tienda_de_nombre.
constexpr std::array<std::string_view, 15> kTiendasManual = {
    "ea", "gog", "epic", "xbox", "itch", "riot", "steam", "amazon", "ankama", "ubisoft", "rockstar",
    "hoyoplay", "battlenet", "wargaming", "gameforge",
};

// Where the system keeps its own programs: a desktop entry that starts one of them names no game folder.
constexpr std::array<std::string_view, 7> kCarpetasSistema = {"/usr", "/bin", "/sbin", "/etc", "/lib", "/lib64", "/var"};

// Text for the Juego fields and for comparing. It can differ from the real path when the name is
// not valid UTF-8, so launching uses the fs::path and not this text.
std::string texto_ruta(const fs::path& p) { return nucleo::utf8::con_sustitucion(p.string()); }

// A folder that cannot be opened gives an empty list, and an error midway keeps what was read so
// far, so one bad folder does not stop a scan.
std::vector<fs::directory_entry> listar(const fs::path& carpeta) {
    std::vector<fs::directory_entry> v;
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec);
    if (ec) return v;
    for (fs::directory_iterator fin; it != fin; it.increment(ec)) {
        if (ec) break;
        v.push_back(*it);
    }
    // Directory order is unspecified. Sorting makes the first match in escanear_sueltos the same
    // from one scan to the next.
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return v;
}

// Counts code points, not bytes, so an accented letter counts once. siguiente moves i forward,
// which is what ends the loop.
std::size_t letras_y_digitos(std::string_view nombre) {
    std::string bajo = minusculas(nombre);
    std::size_t n = 0, i = 0;
    while (i < bajo.size())
        if (nucleo::utf8::es_alfanumerico(nucleo::utf8::siguiente(bajo, i))) ++n;
    return n;
}

bool carpeta_de_lanzador(std::string_view nombre) {
    const std::string bajo = minusculas(nombre);
    if (std::find(kCarpetasLanzador.begin(), kCarpetasLanzador.end(), bajo) != kCarpetasLanzador.end()) return true;
    return std::any_of(kPalabrasNoJuego.begin(), kPalabrasNoJuego.end(),
                       [&](std::string_view p) { return bajo.find(p) != std::string::npos; });
}

bool esta_sin_mayusculas(const std::vector<std::string>& lista, std::string_view c) {
    return std::any_of(lista.begin(), lista.end(),
                       [&](const std::string& x) { return nucleo::texto::iguales_sin_mayusculas_ascii(x, c); });
}

}  // namespace

namespace {

using nucleo::json::campo;
using nucleo::json::campo_si_no_es_defecto;
using nucleo::json::requerido;

constexpr std::array kCamposManual{
    campo<&Manual::id>("id", requerido),
    campo<&Manual::nombre>("nombre", requerido),
    campo<&Manual::exe>("exe", requerido),
    campo_si_no_es_defecto<&Manual::tienda>("tienda"),
    campo_si_no_es_defecto<&Manual::compatibilidad>("compatibilidad"),
};

constexpr std::array kCamposAjustesSueltos{
    campo<&AjustesSueltos::juegos>("juegos"),
    campo<&AjustesSueltos::carpetas>("carpetas"),
    campo<&AjustesSueltos::quitadas>("quitadas"),
    campo<&AjustesSueltos::pendientes>("pendientes"),
};

}  // namespace

void to_json(Json& j, const Manual& m) { nucleo::json::escribir_campos(j, m, kCamposManual); }

// Reads into a fresh object, so an exception for a missing required field leaves m as it was. The
// same pattern serves AjustesSueltos below.
void from_json(const Json& j, Manual& m) {
    Manual r;
    nucleo::json::leer_campos(j, r, kCamposManual);
    m = std::move(r);
}

void to_json(Json& j, const AjustesSueltos& a) { nucleo::json::escribir_campos(j, a, kCamposAjustesSueltos); }

void from_json(const Json& j, AjustesSueltos& a) {
    if (!j.is_object()) throw nucleo::json::ErrorJson("sin_launcher.json is not an object");
    AjustesSueltos r;
    nucleo::json::leer_campos(j, r, kCamposAjustesSueltos);
    a = std::move(r);
}

AjustesSueltos leer_sueltos(CopiaSueltos& copia, const std::optional<fs::path>& carpeta_datos) {
    auto g = copia.bloquear();
    // Only an empty copy causes a load, and the guard stays alive during it, so the file is read
    // once. Later calls do not look at carpeta_datos at all. The caller gets its own value, and
    // changing it has no effect until it goes through guardar_sueltos.
    if (!*g) {
        AjustesSueltos a;
        if (carpeta_datos) a = nucleo::cargar_registro<AjustesSueltos>(*carpeta_datos / kArchivoSueltos).valor;
        *g = std::move(a);
    }
    return **g;
}

nucleo::Resultado<void> guardar_sueltos(CopiaSueltos& copia, const std::optional<fs::path>& carpeta_datos,
                                        const AjustesSueltos& a) {
    nucleo::Resultado<void> r;
    if (carpeta_datos) {
        std::error_code ec;
        // The error is dropped on purpose of the next step: if the folder is not there, the write
        // fails and its result is what the caller sees.
        fs::create_directories(*carpeta_datos, ec);
        r = nucleo::guardar_registro(*carpeta_datos / kArchivoSueltos, a);
    } else {
        // Nothing can be kept on disk, so the caller gets a failure even though the copy below
        // takes the new settings for this run.
        r = nucleo::fallo_sin_carpeta_datos(kArchivoSueltos);
    }
    *copia.bloquear() = a;
    return r;
}

std::vector<std::string> carpetas_detectadas() {
    std::vector<std::string> r;
    const auto unidades = plataforma::entorno()->unidades();
    const auto tipos = plataforma::unidades();
    for (const auto& [letra, raiz] : unidades) {
        const char l = static_cast<char>(std::toupper(static_cast<unsigned char>(letra)));
        if (l < 'C' || l > 'Z') continue;
        auto t = tipos->tipo(l);
        // The type is asked before listing, so the roots of network and optical drives are not
        // read.
        if (t != plataforma::TipoUnidad::fija && t != plataforma::TipoUnidad::extraible) continue;
        for (const auto& e : listar(raiz)) {
            std::error_code ec;
            const std::string n = minusculas(e.path().filename().string());
            if ((n == "games" || n == "juegos") && e.is_directory(ec)) r.push_back(texto_ruta(e.path()));
        }
    }
    return r;
}

AjustesSueltos anadir_carpetas_detectadas(AjustesSueltos a) {
    for (auto& c : carpetas_detectadas())
        if (!esta_sin_mayusculas(a.carpetas, c) && !esta_sin_mayusculas(a.quitadas, c)) a.carpetas.push_back(std::move(c));
    return a;
}

// Lower-casing first gives one id to a path however its capitals are written. Changing this recipe
// would change the ids of the games found in folders.
std::string id_sin_launcher(std::string_view ruta_exe) {
    return "sinlauncher:" + nucleo::http::sha256(minusculas(ruta_exe)).substr(0, 12);
}

Arranque arranque_de_este_equipo(const std::optional<fs::path>& carpeta_datos) {
    Arranque a;
    a.windows = plataforma::entorno()->sistema() == "windows";
    // Windows needs no Proton or Wine, so the other members stay empty there and the searches are
    // skipped.
    if (a.windows) return a;
    a.steam = tiendas::steam::carpeta_steam();
    const auto path = plataforma::entorno()->variable("PATH");
    a.hallada = buscar_compatibilidad(a.steam, path);
    a.hallada_wine = buscar_compatibilidad(a.steam, path, true);
    a.datos = carpeta_datos;
    return a;
}

Juego juego_suelto(std::string id, std::string nombre, const fs::path& exe, std::string_view tienda,
                   const Arranque& arranque, std::string_view compatibilidad) {
    Juego j;
    j.id = std::move(id);
    j.nombre = std::move(nombre);
    j.id_tienda = texto_ruta(exe);
    // The program's own folder serves both as the game's folder and as the working folder at
    // launch.
    const fs::path carpeta = exe.has_parent_path() ? exe.parent_path() : fs::path();
    j.carpeta = texto_ruta(carpeta);
    j.tienda = Tienda::sinlauncher;
    if (std::find(kTiendasManual.begin(), kTiendasManual.end(), tienda) != kTiendasManual.end())
        j.tienda = tienda_de_nombre(tienda);
    j.instalado = true;
    // The direct start is the default, and it stays for native programs and on Windows. The block
    // below replaces it only when a way to run the .exe is found.
    j.lanzador = Ejecutable{exe, carpeta, {}};
    if (!arranque.windows && nucleo::texto::minusculas_ascii(exe.extension().string()) == ".exe") {
        // An .exe installed into a prefix starts there, with its registry, runtimes and saves: a
        // prefix Wine or a launcher made is Wine's to run, one Proton made Proton's.
        const auto propio = plataforma::wine::prefijo_de_ruta(exe);
        const bool de_wine = propio && !es_prefijo_proton(*propio);
        auto c = leer_compatibilidad(compatibilidad);
        // The kept choice wins. The searched one is used only when that text gives nothing, and a
        // prefix not made by Proton takes the result that tried Wine first.
        if (!c) c = de_wine ? arranque.hallada_wine : arranque.hallada;
        // Without either the .exe stays as it is, and starting it says what is missing.
        // Proton's Windows folder lives in the data folder only, never in a shared place.
        if (c && (c->tipo == Compatibilidad::Tipo::wine || arranque.datos)) {
            // The id without its store part names the folder: "sinlauncher:0123456789ab" gives
            // "0123456789ab", or "0123456789ab-propio" for a game in a Wine prefix. An id without
            // a colon is used whole, because npos + 1 wraps to 0.
            const std::string suyo = j.id.substr(j.id.find(':') + 1);
            // Apart from the folder a game outside any prefix gets, which may hold what it wrote.
            const fs::path prefijo =
                arranque.datos ? *arranque.datos / "proton" / (de_wine ? suyo + "-propio" : suyo) : fs::path();
            j.lanzador = lanzador_windows(*c, exe, prefijo, arranque.steam, propio);
        }
    }
    return j;
}

Juego juego_de_escritorio(std::string id, const fs::path& entrada, const lanzador_escritorio::Lanzador& l,
                          std::string_view tienda) {
    Juego j;
    j.id = std::move(id);
    j.nombre = l.nombre;
    j.id_tienda = texto_ruta(entrada);
    j.tienda = Tienda::sinlauncher;
    if (std::find(kTiendasManual.begin(), kTiendasManual.end(), tienda) != kTiendasManual.end())
        j.tienda = tienda_de_nombre(tienda);
    j.instalado = true;
    // The argument list must hold at least the program, since front() on an empty one is
    // undefined.
    const fs::path programa = l.argumentos.front();
    fs::path carpeta = l.carpeta;
    if (carpeta.empty() && programa.is_absolute()) {
        // A program of the system's (a launcher, env, flatpak) says nothing of where the game is.
        const bool del_sistema = std::any_of(kCarpetasSistema.begin(), kCarpetasSistema.end(), [&](std::string_view s) {
            // Compares whole path parts: "/usr/bin/env" relative to "/usr" is "bin/env", so it is
            // the system's, while "/opt/juego/run" gives "../opt/juego/run" and is not.
            const auto rel = programa.lexically_relative(s);
            return !rel.empty() && *rel.begin() != "..";
        });
        if (!del_sistema) carpeta = programa.parent_path();
    }
    if (!carpeta.empty()) j.carpeta = texto_ruta(carpeta);
    j.lanzador = Ejecutable{programa, carpeta, std::vector<std::string>(l.argumentos.begin() + 1, l.argumentos.end())};
    return j;
}

std::vector<Juego> juego_manual(const std::vector<Manual>& entradas, const Arranque& arranque) {
    std::vector<Juego> r;
    for (const auto& m : entradas) {
        const auto clase = opciones_lanzar::clase_de_juego(m.exe);
        // Entries whose file has gone or no longer passes the checks are left out of the list but
        // stay in the settings, so they return when the file does.
        if (clase == opciones_lanzar::ClaseJuego::ninguna) continue;
        auto exe = plataforma::ruta_local(m.exe);
        if (!exe) continue;
        if (clase == opciones_lanzar::ClaseJuego::escritorio) {
            // Read at every scan: the entry may have changed what it starts since it was added.
            if (auto l = lanzador_escritorio::leer_archivo(*exe)) r.push_back(juego_de_escritorio(m.id, *exe, *l, m.tienda));
            continue;
        }
        std::string nombre = m.nombre;
        const std::string padre = nucleo::utf8::con_sustitucion(exe->parent_path().filename().string());
        // A stored name equal to the folder right above the .exe may be a mere "bin". The name
        // from nombre_de_carpeta replaces it only when it is neither empty nor the same, and a
        // name the user typed is kept.
        if (nombre == padre) {
            std::string raiz = tiendas::nombre_de_carpeta(*exe);
            if (!raiz.empty() && raiz != padre) nombre = std::move(raiz);
        }
        r.push_back(juego_suelto(m.id, std::move(nombre), *exe, m.tienda, arranque, m.compatibilidad));
    }
    return r;
}

std::vector<Juego> escanear_sueltos(CopiaSueltos& copia, const std::optional<fs::path>& carpeta_datos) {
    const AjustesSueltos a = anadir_carpetas_detectadas(leer_sueltos(copia, carpeta_datos));
    const Arranque arranque = arranque_de_este_equipo(carpeta_datos);
    // The hand-added games go in first so that the duplicate check below keeps them, with their
    // name, store and compatibility, over the same program found in a folder.
    std::vector<Juego> r = juego_manual(a.juegos, arranque);
    for (const auto& texto : a.carpetas) {
        auto carpeta = plataforma::ruta_local(texto);
        if (!carpeta) continue;
        for (const auto& e : listar(*carpeta)) {
            std::error_code ec;
            if (!e.is_directory(ec)) continue;
            const std::string nombre = nucleo::utf8::con_sustitucion(e.path().filename().string());
            // Names with fewer than three letters or digits are skipped: "A-1" counts 2 and is
            // out, "A-1b" counts 3 and stays.
            if (letras_y_digitos(nombre) < 3 || carpeta_de_lanzador(nombre)) continue;
            auto exe = tiendas::buscar_exe_principal(e.path());
            // Some games keep the program one level down. The first subfolder in name order that
            // yields one wins, and the search goes no deeper from here.
            if (!exe) {
                for (const auto& sub : listar(e.path())) {
                    if (!sub.is_directory(ec)) continue;
                    if ((exe = tiendas::buscar_exe_principal(sub.path()))) break;
                }
            }
            if (!exe) continue;
            const std::string texto_exe = texto_ruta(*exe);
            // The same test as for hand-added programs: installers, system folders and paths fewer
            // than two folders deep are refused.
            if (!opciones_lanzar::exe_de_juego_valido(texto_exe)) continue;
            // r also holds the games found so far, so folders listed twice or overlapping do not
            // repeat a program.
            if (std::any_of(r.begin(), r.end(), [&](const Juego& j) {
                    return nucleo::texto::iguales_sin_mayusculas_ascii(j.id_tienda, texto_exe);
                }))
                continue;
            r.push_back(juego_suelto(id_sin_launcher(texto_exe), nombre, *exe, "", arranque));
        }
    }
    return r;
}

}  // namespace biblioteca
