/*
 * Finds the Wine prefix of a game by asking one source after another, starting with the prefix
 * remembered from an earlier run. The memory is a JSON file of game ids and folders: anotar_visto
 * updates it and visto looks an id up, both under that file's lock. The other sources are Steam's
 * compatibility data, the install folder and the launcher's command line. Remembered and launcher
 * prefixes must pass existente, so a folder that has gone counts as no answer.
 */
#include "tiendas/prefijos.hpp"

#include <map>
#include <mutex>
#include <system_error>
#include <variant>

#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/rutas.hpp"
#include "plataforma/wine.hpp"
#include "tiendas/steam.hpp"

namespace tiendas::prefijos {

namespace {

using Vistos = std::map<std::string, std::string>;

// Game id → prefix; an entry that is not a text naming an absolute folder is left out.
Vistos leer(const fs::path& ruta) {
    // The load result is dropped on purpose: a file that cannot be loaded reads as an empty map.
    // No lock is taken here, so callers must already hold the file's lock.
    Vistos r;
    (void)nucleo::cargar(ruta, [&](Json& j) -> nucleo::Resultado<void> {
        if (!j.is_object()) return nucleo::fallo("not an object");
        for (auto& [id, v] : j.items())
            if (v.is_string() && fs::path(v.get_ref<const std::string&>()).is_absolute()) r[id] = v.get<std::string>();
        return nucleo::hecho();
    });
    return r;
}

std::optional<fs::path> de_variables(const std::map<std::string, std::string, std::less<>>& variables) {
    const plataforma::BuscarVariable buscar = [&](std::string_view n) -> std::optional<std::string> {
        if (auto it = variables.find(n); it != variables.end()) return it->second;
        return std::nullopt;
    };
    // Without either variable the command line says nothing about a prefix, and the caller must be
    // free to try Wine's default instead.
    if (!buscar("WINEPREFIX") && !buscar("STEAM_COMPAT_DATA_PATH")) return std::nullopt;
    return plataforma::wine::prefijo(buscar, fs::path());
}

bool es_wine(const fs::path& programa) { return plataforma::wine::es_cargador(programa.filename().string()); }

// Lets a prefix through only when it is absolute and still holds "drive_c".
std::optional<fs::path> existente(std::optional<fs::path> p) {
    if (p && p->is_absolute() && es_prefijo(*p)) return p;
    return std::nullopt;
}

}  // namespace

bool es_prefijo(const fs::path& carpeta) {
    std::error_code ec;
    return !carpeta.empty() && fs::is_directory(carpeta / "drive_c", ec);
}

std::optional<fs::path> prefijo_de_lanzador(const biblioteca::Lanzador& lanzador) {
    const auto* e = std::get_if<biblioteca::Ejecutable>(&lanzador);
    if (!e) return std::nullopt;
    // "env NAME=value ... program ...", as the library starts a Windows program through Wine or
    // Proton, or the program itself.
    std::map<std::string, std::string, std::less<>> variables;
    fs::path programa = e->ruta;
    // For "env WINEPREFIX=/p wine game.exe" the loop stores WINEPREFIX as "/p" and stops at
    // "wine", which becomes the program. Only the first "=" splits, so "A=b=c" stores "b=c", and a
    // repeated name keeps its last value.
    if (programa.filename() == "env") {
        programa.clear();
        for (const auto& a : e->argumentos) {
            const auto igual = a.find('=');
            if (igual == std::string::npos || igual == 0) {
                programa = a;
                break;
            }
            variables[a.substr(0, igual)] = a.substr(igual + 1);
        }
    }
    // A prefix named by the launcher is final. If it does not exist the answer is nothing, not the
    // default prefix, because the program would not run there.
    if (auto p = de_variables(variables)) return existente(p);
    if (!es_wine(programa)) return std::nullopt;
    // Wine's own default, as it would take it from this process's environment.
    const auto entorno = plataforma::entorno();
    // An unset, empty or relative WINEPREFIX falls through to ".wine" in the profile folder, while
    // an absolute one is final even when its folder is missing. The emptiness test must precede
    // the look at the first character.
    if (auto w = entorno->variable("WINEPREFIX"); w && !w->empty() && (*w)[0] == '/') return existente(fs::path(*w));
    if (auto casa = entorno->carpeta(plataforma::Carpeta::perfil)) return existente(*casa / ".wine");
    return std::nullopt;
}

std::optional<fs::path> prefijo_de_juego(const biblioteca::Juego& juego) {
    if (auto datos = nucleo::carpeta_datos())
        if (auto p = visto(*datos, juego.id)) return p;
    // Once Steam's lookup yields a record its prefix is returned, and no later source is asked.
    if (juego.tienda == biblioteca::Tienda::steam)
        if (auto steam = steam::carpeta_steam())
            if (auto c = steam::compatibilidad(*steam, juego.id_tienda)) return c->prefijo;
    if (juego.carpeta)
        if (auto local = plataforma::ruta_local(*juego.carpeta))
            if (auto p = plataforma::wine::prefijo_de_ruta(*local)) return p;
    return prefijo_de_lanzador(juego.lanzador);
}

void anotar_visto(const fs::path& carpeta_datos, const std::string& id, const std::optional<fs::path>& prefijo) {
    const fs::path ruta = carpeta_datos / kArchivo;
    // The lock covers reading, changing and saving, so two callers cannot overwrite each other's
    // entries.
    std::lock_guard g(nucleo::cerrojo_archivo(ruta));
    Vistos v = leer(ruta);
    const auto it = v.find(id);
    if (prefijo) {
        const std::string texto = prefijo->lexically_normal().string();
        // Leaves the file untouched when the text is unchanged or is not valid UTF-8, which JSON
        // cannot hold. Normalizing first makes "/a/./b" and "/a/b" compare equal.
        if (!nucleo::utf8::es_valido(texto) || (it != v.end() && it->second == texto)) return;
        v[id] = texto;
    } else {
        if (it == v.end()) return;
        v.erase(it);
    }
    // The whole file is rebuilt from the map, so entries that leer left out disappear with this
    // write.
    Json j = Json::object();
    for (const auto& [k, p] : v) j[k] = p;
    if (auto r = nucleo::guardar_json(ruta, j); !r) nucleo::diag("tiendas", "{}", r.mensaje());
}

std::optional<fs::path> visto(const fs::path& carpeta_datos, const std::string& id) {
    const fs::path ruta = carpeta_datos / kArchivo;
    Vistos v;
    {
        // The lock is held only while reading; the check on the prefix folder runs after its
        // release.
        std::lock_guard g(nucleo::cerrojo_archivo(ruta));
        v = leer(ruta);
    }
    const auto it = v.find(id);
    if (it == v.end()) return std::nullopt;
    // A prefix removed since is no answer: the next guesses are.
    return existente(fs::path(it->second));
}

}  // namespace tiendas::prefijos
