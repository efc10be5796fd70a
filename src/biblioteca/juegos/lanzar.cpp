/*
 * Starts games and answers whether one is running. For a start, iniciar_juego hands emulated games
 * off at once; for the others it deals with the graphics profile, lets resolver_lanzamiento merge
 * launcher and extra arguments, and then opens a link or starts a program. The running checks ask
 * the watcher's list first, then take the game's folder from the library map, and only then
 * compare process paths with that folder by prefix. Each lock is released before the next is
 * taken, and a poisoned one gives a failure, not "not running".
 */
#include "biblioteca/juegos/lanzar.hpp"

#include <algorithm>
#include <optional>

#include <fmt/core.h>

#include "biblioteca/juegos/compatibilidad.hpp"
#include "biblioteca/juegos/ocultar.hpp"
#include "nucleo/datos.hpp"
#include "biblioteca/opciones_lanzar.hpp"
#include "nucleo/identidad.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/registro.hpp"
#include "tiendas/steam.hpp"

namespace biblioteca {

namespace {

constexpr std::string_view kRunGameId = "steam://rungameid/";

nucleo::Resultado<void> abrir_enlace(const std::string& texto) { return plataforma::acciones()->abrir(texto); }

// Off Windows, why a program that did not start could not: the system's own error names no cause
// a player can act on.
std::optional<nucleo::Fallo> por_que_no_arranca(const Ejecutable& e) {
    // On Windows the system's own error is passed on by iniciar_programa.
    if (plataforma::entorno()->sistema() == "windows") return std::nullopt;
    const std::string nombre = nucleo::utf8::con_sustitucion(e.ruta.filename().string());
    if (nucleo::texto::minusculas_ascii(e.ruta.extension().string()) == ".exe")
        return nucleo::fallo_traducible(
            "Para abrir {nombre}, que es de Windows, hace falta Proton (de Steam) o Wine, y no hay ninguno en este equipo. "
            "Instala Wine, o Proton desde Steam, y vuelve a abrirlo.",
            {{"nombre", nombre}});
    std::error_code ec;
    if (!fs::exists(e.ruta, ec)) return nucleo::fallo_traducible("No se encuentra el archivo del juego", {});
    const auto permisos = fs::status(e.ruta, ec).permissions();
    // One execute bit of the three is enough to rule this cause out. When the status cannot be
    // read, ec is set and no claim about permissions is made.
    if (!ec && (permisos & (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec)) == fs::perms::none)
        return nucleo::fallo_traducible(
            "{nombre} no tiene permiso para ejecutarse. Dáselo en sus propiedades (Permisos → Permitir ejecutar el "
            "archivo como un programa) y vuelve a abrirlo.",
            {{"nombre", nombre}});
    return std::nullopt;
}

// The cause is looked for only after a start has failed, so a start that works pays for no extra
// file checks. When por_que_no_arranca recognises nothing, the error of the start itself is
// returned.
nucleo::Resultado<void> iniciar_programa(const Vecinos& v, const Ejecutable& e) {
    preparar_lanzamiento(e);
    plataforma::Orden o;
    o.programa = e.ruta;
    o.argumentos = e.argumentos;
    o.entorno = v.entorno->entorno_lanzamiento();
    // An empty folder leaves the order's own default in place instead of setting an empty path.
    if (!e.carpeta.empty()) o.carpeta = e.carpeta;
    o.separado = true;  // the game outlives us and is never waited for
    auto pid = plataforma::procesos()->iniciar(o);
    if (!pid) {
        if (auto porque = por_que_no_arranca(e)) return *porque;
        return pid.error();
    }
    return nucleo::hecho();
}

// A packaged installation can only hand a link to a scheme someone registered.
nucleo::Resultado<void> esquema_registrado(const std::string& enlace) {
    auto dos_puntos = enlace.find(':');
    // Text with no scheme before a colon has nothing to look up, so it passes and is left to the
    // opener.
    if (dos_puntos == std::string::npos || dos_puntos == 0) return nucleo::hecho();
    const std::string esquema = enlace.substr(0, dos_puntos);
    auto reg = plataforma::registro();
    auto clave = reg->abrir(plataforma::Raiz::hkcr, esquema, plataforma::Vista::defecto, plataforma::Acceso::lectura);
    bool ok = clave && clave.texto("URL Protocol").has_value();
    if (ok) {
        auto orden = reg->abrir(plataforma::Raiz::hkcr, esquema + "\\shell\\open\\command", plataforma::Vista::defecto,
                                plataforma::Acceso::lectura);
        ok = static_cast<bool>(orden);
    }
    if (!ok)
        return nucleo::fallo_traducible("No hay ningún programa instalado para abrir este enlace ({esquema})",
                                        {{"esquema", esquema}});
    return nucleo::hecho();
}

}  // namespace

std::optional<std::string> id_de_steam(const Lanzador& l) {
    auto* e = std::get_if<Enlace>(&l);
    if (!e || e->texto.size() <= kRunGameId.size() || e->texto.compare(0, kRunGameId.size(), kRunGameId) != 0)
        return std::nullopt;
    std::string resto = e->texto.substr(kRunGameId.size());
    if (!std::all_of(resto.begin(), resto.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    return resto;
}

std::string codificar_enlace(std::string_view texto) {
    std::string r;
    // Read as unsigned char so that bytes above 127 format as two hex digits and not as negative
    // numbers. A space becomes %20, and ñ, two bytes in UTF-8, becomes %C3%B1.
    for (unsigned char c : texto) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~')
            r.push_back(static_cast<char>(c));
        else
            r += fmt::format("%{:02X}", c);
    }
    return r;
}

// The launcher passed in is never changed: each branch that adds arguments builds a new one.
Lanzador resolver_lanzamiento(const Lanzador& propio, const std::vector<std::string>& extra,
                              const std::optional<fs::path>& steam_exe) {
    // With nothing to add, a Steam game keeps its plain rungameid link and steam_exe is not looked
    // at.
    if (extra.empty()) return propio;
    if (auto* e = std::get_if<Ejecutable>(&propio)) {
        Ejecutable r = *e;
        // The launcher's own arguments stay in front; the extra ones follow in the order given.
        r.argumentos.insert(r.argumentos.end(), extra.begin(), extra.end());
        return r;
    }
    auto app = id_de_steam(propio);
    if (!app) return propio;  // another store's link carries no arguments
    if (steam_exe) {
        // The arguments stay a list, so none needs quoting: app 123 with the extras -w and "a b"
        // gives -applaunch, 123, -w, a b.
        Ejecutable r{*steam_exe, steam_exe->parent_path(), {"-applaunch", *app}};
        r.argumentos.insert(r.argumentos.end(), extra.begin(), extra.end());
        return r;
    }
    // A link carries one text, so the arguments are joined with blanks and those holding a blank
    // are put in quotes. The whole is then encoded, which keeps a slash or a quote from being read
    // as part of the link: -w and "a b" end as -w%20%22a%20b%22.
    std::string unidos;
    for (const auto& a : extra) {
        if (!unidos.empty()) unidos.push_back(' ');
        unidos += a.find(' ') != std::string::npos ? "\"" + a + "\"" : a;
    }
    return Enlace{"steam://run/" + *app + "//" + codificar_enlace(unidos) + "/"};
}

nucleo::Resultado<void> iniciar_juego(const Vecinos& v, const std::optional<fs::path>& carpeta_datos, const Juego& juego) {
    // Returns before everything below, so an emulated game gets neither the graphics profile nor
    // the extra arguments from here.
    if (juego.tienda == Tienda::emuvyr) return v.emulador->lanzar_emulado(juego);

    // Put in only when the game is known not to run: one running would write its own back over it.
    if (auto abierto = juego_abierto(*v.estado, juego.id); abierto && !*abierto && v.vigilar->hace_falta_vigilar())
        v.graficos->aplicar_perfil(juego);

    const auto extra = opciones_lanzar::argumentos_extra(opciones_lanzar::leer(carpeta_datos), juego.id);
    std::optional<fs::path> steam_exe;
    // Steam's program matters only to a Steam link with extra arguments, so the disk is not
    // searched in other cases. If neither spelling exists, steam_exe stays empty and
    // resolver_lanzamiento builds a run link.
    if (!extra.empty() && id_de_steam(juego.lanzador)) {
        if (auto carpeta = tiendas::steam::carpeta_steam()) {
            std::error_code ec;
            // On a file system that tells upper from lower case these are two different files.
            for (const char* nombre : {"steam.exe", "Steam.exe"})
                if (fs::is_regular_file(*carpeta / nombre, ec)) {
                    steam_exe = *carpeta / nombre;
                    break;
                }
        }
    }
    const Lanzador l = resolver_lanzamiento(juego.lanzador, extra, steam_exe);
    if (auto* e = std::get_if<Enlace>(&l)) {
        if (v.en_paquete)
            if (auto r = esquema_registrado(e->texto); !r) return r;
        return abrir_enlace(e->texto);
    }
    return iniciar_programa(v, std::get<Ejecutable>(l));
}

namespace {

nucleo::Fallo sin_saber_si_abierto() { return nucleo::fallo_traducible("No se puede saber si el juego está abierto", {}); }

}  // namespace

nucleo::Resultado<bool> juego_abierto(Estado& e, std::string_view id) {
    auto g = e.juegos_abiertos.bloquear();
    if (g.envenenado()) return sin_saber_si_abierto();
    return std::find(g->begin(), g->end(), id) != g->end();
}

namespace {

// The game's folder as folders are compared; nothing when it is running or cannot be told, or
// "" when it has no folder that a process could run from.
std::optional<nucleo::Resultado<bool>> abierto_sin_carpeta(const Vecinos& v, std::string_view id, std::string& carpeta) {
    // A returned value is the final answer: true when the watcher lists the game, the failure when
    // its list cannot be read, false when there is no usable folder. An empty optional means
    // carpeta has been filled and the caller must still look through the processes.
    if (auto abierto = juego_abierto(*v.estado, id); !abierto || *abierto) return abierto;
    {
        auto g = v.biblioteca->mapa().bloquear();
        if (g.envenenado()) return sin_saber_si_abierto();
        auto it = g->find(std::string(id));
        if (it == g->end() || !it->second.carpeta) return nucleo::Resultado<bool>(false);
        carpeta = *it->second.carpeta;
    }
    // Passed through the same function as the process paths, since the two are compared as plain
    // text. This happens after the block above has released the map's lock.
    carpeta = nucleo::identidad::clave_ruta_disco(carpeta);
    // A very short key would be the start of far too many paths, and an empty one of every path,
    // so the game would look as if it were running all the time.
    if (carpeta.size() < 4) return nucleo::Resultado<bool>(false);
    return std::nullopt;
}

}  // namespace

nucleo::Resultado<bool> juego_en_ejecucion(const Vecinos& v, std::string_view id) {
    std::string carpeta;
    if (auto r = abierto_sin_carpeta(v, id, carpeta)) return *r;
    for (const auto& p : plataforma::procesos()->listar()) {
        // A process whose program path is not known cannot be matched to a folder and is passed
        // over.
        if (!p.ruta) continue;
        const std::string r = nucleo::identidad::clave_ruta_disco(p.ruta->string());
        if (r.compare(0, carpeta.size(), carpeta) == 0) return true;
    }
    return false;
}

ProgramasEnMarcha programas_en_marcha() {
    ProgramasEnMarcha r;
    for (const auto& p : plataforma::procesos()->listar())
        if (p.ruta) r.rutas.push_back(nucleo::identidad::clave_ruta_disco(p.ruta->string()));
    // juego_en_ejecucion searches this list with lower_bound, which gives wrong answers on an
    // unsorted one.
    std::sort(r.rutas.begin(), r.rutas.end());
    return r;
}

nucleo::Resultado<bool> juego_en_ejecucion(const Vecinos& v, std::string_view id, const ProgramasEnMarcha& programas) {
    std::string carpeta;
    if (auto r = abierto_sin_carpeta(v, id, carpeta)) return *r;
    // Every path that starts with the folder sorts at or after it, and the first of them comes
    // before any path past the folder's prefix.
    const auto it = std::lower_bound(programas.rutas.begin(), programas.rutas.end(), carpeta);
    // One comparison settles it. With /a/x, /juegos/uno/bin and /z, the folder /juegos/uno lands
    // on the second path, whose first 11 characters match, so the answer is true; /juegos/tres
    // lands on the same path, does not match and gives false.
    return it != programas.rutas.end() && it->compare(0, carpeta.size(), carpeta) == 0;
}

nucleo::Resultado<void> lanzar_juego_por_id(const Vecinos& v, std::string_view id) {
    // The game is a copy, so the library's lock is already free during the start, which may take a
    // while.
    auto juego = juego_de_biblioteca(*v.biblioteca, id);
    if (!juego) return juego.error();
    return iniciar_juego(v, nucleo::carpeta_datos(), *juego);
}

}  // namespace biblioteca
