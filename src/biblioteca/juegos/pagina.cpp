/*
 * Answers the page's commands about single games: adding loose games and folders, hiding entries
 * and giving them back, covers, and opening folders or a store's downloads.
 * registrar_comandos_pagina ties each command name to a handler that checks its arguments, shows a
 * dialog where one is needed and calls the function that does the work. Commands that wait for a
 * dialog are registered as asincrono, the others as sincrono. Changes to the loose-game settings
 * follow one order: leer_sueltos, edit the local value, guardar; a value read before another
 * function has saved is out of date.
 */
#include "biblioteca/juegos/pagina.hpp"

#include <algorithm>

#include "biblioteca/juegos/compatibilidad.hpp"
#include "biblioteca/juegos/lanzador_escritorio.hpp"
#include "biblioteca/juegos/ocultar.hpp"
#include "biblioteca/juegos/sueltos.hpp"
#include "biblioteca/opciones_lanzar.hpp"
#include "biblioteca/portadas_propias.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/rutas.hpp"
#include "plataforma/wine.hpp"
#include "puente/despachador.hpp"
#include "supabase/supabase.hpp"
#include "tiendas/ankama.hpp"
#include "tiendas/exe_principal.hpp"
#include "tiendas/steam.hpp"

namespace biblioteca {

namespace {

using nucleo::Resultado;
using Vec = std::shared_ptr<const Vecinos>;

// Only ASCII letters are compared without case: C:\Juegos equals c:\juegos, while É and é stay
// different.
bool iguales(std::string_view a, std::string_view b) { return nucleo::texto::iguales_sin_mayusculas_ascii(a, b); }

void quitar_iguales(std::vector<std::string>& lista, std::string_view ruta) {
    lista.erase(std::remove_if(lista.begin(), lista.end(), [&](const std::string& x) { return iguales(x, ruta); }),
                lista.end());
}

// Text that is no local path counts as no folder, and the error_code form keeps a disk error from
// throwing.
bool es_carpeta_existente(std::string_view texto) {
    auto r = plataforma::ruta_local(texto);
    std::error_code ec;
    return r && fs::is_directory(*r, ec);
}

// The settings stay current in memory even when the file cannot be written.
void guardar(const Vecinos& v, const std::optional<fs::path>& datos, const AjustesSueltos& a) {
    // A failed write is only logged, so the functions that call this still report success.
    if (auto r = guardar_sueltos(v.estado->sueltos, datos, a); !r) nucleo::diag("biblioteca", "{}", r.mensaje());
}

// Runs a dialog; nothing when the user cancelled.
Resultado<std::optional<std::string>> elegir(const Vecinos& v, Dialogo d) { return v.dialogos->elegir(d); }

// The sentence for a file that is not a game, saying why.
std::string no_es_juego(std::string_view texto) {
    // When the text cannot be read as a local path, the sentence shows it just as it was given.
    const auto r = plataforma::ruta_local(texto);
    const std::string nombre = r ? nucleo::utf8::con_sustitucion(r->filename().string()) : std::string(texto);
    using M = opciones_lanzar::Motivo;
    switch (opciones_lanzar::motivo_no_es_juego(texto)) {
        case M::no_existe: return idioma::traducir("No se encuentra el archivo «{nombre}»", {{"nombre", nombre}});
        case M::cerca_de_la_raiz:
            return idioma::traducir("«{nombre}» está suelto en la raíz de una unidad: elige el .exe dentro de la carpeta del juego.",
                                    {{"nombre", nombre}});
        case M::del_sistema: return idioma::traducir("«{nombre}» es parte del sistema, no un juego.", {{"nombre", nombre}});
        case M::instalador:
            return idioma::traducir("«{nombre}» parece un instalador, un desinstalador o un actualizador, no el juego: elige el "
                                    "archivo que abre el juego.",
                                    {{"nombre", nombre}});
        // No particular reason was found, so the general sentence after the switch explains which
        // files are accepted.
        case M::ninguno: break;
    }
    return idioma::traducir(
        "«{nombre}» no es un programa: elige el archivo que abre el juego (un programa, un script, una AppImage, un acceso "
        "directo .desktop o un .exe de Windows).",
        {{"nombre", nombre}});
}

}  // namespace

// Everything that can refuse the file comes first; the hidden mark and the settings are touched
// only once the file is accepted.
Resultado<void> anadir_juego_suelto(const Vecinos& v, const std::optional<fs::path>& datos, std::string_view exe) {
    const bool windows = plataforma::entorno()->sistema() == "windows";
    const auto clase = opciones_lanzar::clase_de_juego(exe);
    // On Windows only the exe class is accepted; elsewhere every class but `ninguna` is.
    if (windows ? clase != opciones_lanzar::ClaseJuego::exe : clase == opciones_lanzar::ClaseJuego::ninguna)
        return windows ? nucleo::fallo_traducible("Elige el archivo .exe del juego", {})
                       : nucleo::fallo(no_es_juego(exe));
    const std::string texto(exe);
    std::string nombre;
    if (auto ruta = plataforma::ruta_local(texto)) {
        if (clase == opciones_lanzar::ClaseJuego::escritorio) {
            // The entry must start something now; its name is the game's.
            auto l = lanzador_escritorio::leer_archivo(*ruta);
            if (!l) return l.error();
            nombre = l->nombre;
        } else {
            nombre = tiendas::nombre_de_carpeta(*ruta);
            // A folder every program shares (/usr/games, /usr/bin) names none of them.
            const std::string padre = nucleo::texto::minusculas_ascii(ruta->parent_path().filename().string());
            // /usr/games/juego.sh is therefore named juego, after the file and not after the
            // folder.
            if (nombre.empty() || padre == "games" || padre == "bin" || padre == "sbin") nombre = ruta->stem().string();
        }
    }
    auto a = leer_sueltos(v.estado->sueltos, datos);
    const std::string id = id_sin_launcher(texto);
    // Adding a game by hand overrules an earlier hiding: a mark left in place would keep the new
    // entry out of the listing.
    devolver_a_biblioteca(v, datos, id);
    // A Windows game keeps the Proton or Wine found now, so a later install does not change how it starts.
    std::string compatibilidad;
    if (!windows && clase == opciones_lanzar::ClaseJuego::exe) {
        // One installed into a prefix Wine or a launcher made is Wine's to run, where there is one.
        const auto ruta = plataforma::ruta_local(texto);
        const auto prefijo = ruta ? plataforma::wine::prefijo_de_ruta(*ruta) : std::nullopt;
        // False both when the path lies in no prefix and when the prefix is one of Proton's.
        const bool wine_primero = prefijo && !es_prefijo_proton(*prefijo);
        // Finding neither Proton nor Wine is no failure here: compatibilidad stays empty and the
        // game is added all the same.
        if (auto c = buscar_compatibilidad(tiendas::steam::carpeta_steam(), plataforma::entorno()->variable("PATH"), wine_primero))
            compatibilidad = texto_compatibilidad(*c);
    }
    // Adding the same path again keeps the existing entry whole, with its earlier name and
    // compatibility text, and still counts as success.
    if (std::none_of(a.juegos.begin(), a.juegos.end(), [&](const Manual& m) { return iguales(m.exe, texto); }))
        a.juegos.push_back({id, nombre, texto, "", compatibilidad});
    guardar(v, datos, a);
    return nucleo::hecho();
}

Resultado<void> anadir_carpeta_sueltos(const Vecinos& v, const std::optional<fs::path>& datos, std::string_view carpeta) {
    if (!es_carpeta_existente(carpeta)) return nucleo::fallo_traducible("Esa carpeta no existe", {});
    const std::string texto(carpeta);
    auto a = leer_sueltos(v.estado->sueltos, datos);
    // A folder must not be in both lists, so one that was removed earlier leaves quitadas before
    // it joins carpetas.
    quitar_iguales(a.quitadas, texto);
    if (std::none_of(a.carpetas.begin(), a.carpetas.end(), [&](const std::string& c) { return iguales(c, texto); }))
        a.carpetas.push_back(texto);
    guardar(v, datos, a);
    return nucleo::hecho();
}

Resultado<void> abrir_carpeta_juego(Biblioteca& b, std::string_view id) {
    auto juego = juego_de_biblioteca(b, id);
    if (!juego) return juego.error();
    // No folder and an empty folder text get the same answer.
    if (!juego->carpeta || juego->carpeta->empty())
        return nucleo::fallo_traducible("Este juego no tiene carpeta conocida", {});
    auto ruta = plataforma::ruta_local(*juego->carpeta);
    std::error_code ec;
    fs::path carpeta;
    // Resolves links and relative parts and fails when the path does not exist, so the address
    // built below is absolute and names the real folder.
    if (ruta) carpeta = fs::canonical(*ruta, ec);
    // The order of the tests matters: ec still holds the result of canonical when it is read, and
    // is_directory, which overwrites it, runs last. A path that now leads to a file is refused
    // too.
    if (!ruta || ec || !fs::is_directory(carpeta, ec))
        return nucleo::fallo_traducible("La carpeta del juego ya no existe: {ruta}", {{"ruta", *juego->carpeta}});
    // An absolute folder as a file address: the opener shows it in the file manager and cannot
    // take it for an option or another scheme.
    return plataforma::acciones()->abrir(plataforma::uri_de_archivo(carpeta));
}

// The given text only chooses among fixed destinations and never becomes part of a link; any other
// name ends in the failure at the bottom.
Resultado<void> abrir_descargas(std::string_view tienda) {
    if (tienda == "steam") return plataforma::acciones()->abrir("steam://open/downloads");
    if (tienda == "epic") return plataforma::acciones()->abrir("com.epicgames.launcher://library");
    if (tienda == "ankama") {
        auto programa = tiendas::ruta_ankama();
        if (!programa) return nucleo::fallo_traducible("No se encuentra el Ankama Launcher", {});
        plataforma::Orden o;
        o.programa = *programa;
        o.carpeta = programa->parent_path();
        // The launcher runs on by itself and is not waited for.
        o.separado = true;
        auto pid = plataforma::procesos()->iniciar(o);
        if (!pid) return pid.error();
        return nucleo::hecho();
    }
    return nucleo::fallo_traducible("Enlace no permitido", {});
}

// Each handler that needs v copies the shared pointer, so the Vecinos object lives at least as
// long as those handlers do.
void registrar_comandos_pagina(puente::Despachador& d, Vec v) {
    d.asincrono("sueltos_anadir_juego", [v](puente::Llamada&) -> Resultado<Json> {
        // Off Windows a game may be any program, so the dialog lists every file.
        const bool windows = plataforma::entorno()->sistema() == "windows";
        auto elegido = elegir(*v, windows ? Dialogo{false, idioma::traducir("Elige el ejecutable (.exe) del juego"),
                                                    idioma::traducir("Juego"), {"exe"}}
                                          : Dialogo{false, idioma::traducir("Elige el archivo que abre el juego"), "", {}});
        if (!elegido) return elegido.error();
        // Three outcomes are kept apart: a dialog that failed gives its error, a cancelled one
        // gives false, and a choice that was added gives true. The double star below opens first
        // the result and then the optional inside it.
        if (!*elegido) return Json(false);
        if (auto r = anadir_juego_suelto(*v, nucleo::carpeta_datos(), **elegido); !r) return r.error();
        return Json(true);
    });

    d.asincrono("sueltos_anadir_carpeta", [v](puente::Llamada&) -> Resultado<Json> {
        auto elegido =
            elegir(*v, {true, idioma::traducir("Carpeta con juegos sin launcher (una subcarpeta por juego)"), "", {}});
        if (!elegido) return elegido.error();
        // Cancelling answers false here as well, and the settings are neither read nor written.
        if (!*elegido) return Json(false);
        if (auto r = anadir_carpeta_sueltos(*v, nucleo::carpeta_datos(), **elegido); !r) return r.error();
        return Json(true);
    });

    // Settles one path waiting in pendientes: it is added as a folder or a game when `anadir` is
    // true, and in both cases it leaves the list.
    d.sincrono("sueltos_pendiente", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto ruta = ll.argumento<std::string>("ruta");
        if (!ruta) return ruta.error();
        auto anadir = ll.argumento<bool>("anadir");
        if (!anadir) return anadir.error();
        const auto datos = nucleo::carpeta_datos();
        const auto antes = leer_sueltos(v->estado->sueltos, datos);
        // A path that is not waiting gets the same null answer and changes nothing, so sending an
        // answer twice has no second effect and the page cannot add a path of its own choosing
        // this way.
        if (std::none_of(antes.pendientes.begin(), antes.pendientes.end(),
                         [&](const std::string& p) { return iguales(p, *ruta); }))
            return Json(nullptr);
        if (*anadir) {
            // What is on disk now decides: an existing folder is added as a folder, and anything
            // else has to pass as a game.
            auto r = es_carpeta_existente(*ruta) ? anadir_carpeta_sueltos(*v, datos, *ruta)
                                                 : anadir_juego_suelto(*v, datos, *ruta);
            // Leaves before the path is taken out of pendientes, so a failed addition can be tried
            // again.
            if (!r) return r.error();
        }
        // Read afresh because the addition above has just saved its own change; writing back a
        // value based on `antes` would lose the game or folder added.
        auto a = leer_sueltos(v->estado->sueltos, datos);
        quitar_iguales(a.pendientes, *ruta);
        guardar(*v, datos, a);
        return Json(nullptr);
    });

    d.sincrono("clasificar_quitar", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto es_juego = ll.argumento<bool>("esJuego");
        if (!es_juego) return es_juego.error();
        // The sending switch is read at each call, so a change of that setting counts from the
        // next hidden entry on.
        return puente::nulo(
            clasificar_quitar(*v, nucleo::carpeta_datos(), *id, *es_juego, supabase::estado_envio(*v->supabase).activado));
    });

    d.sincrono("clasificar_devolver", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        devolver_a_biblioteca(*v, nucleo::carpeta_datos(), *id);
        return Json(nullptr);
    });

    d.sincrono("clasificar_ocultos", [v](puente::Llamada&) -> Resultado<Json> {
        // Starts as an array so that the page gets an empty list, not null, when nothing is
        // hidden.
        Json r = Json::array();
        for (const auto& o : entradas_ocultas(*v, nucleo::carpeta_datos())) r.push_back(o);
        return r;
    });

    d.sincrono("abrir_carpeta", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        return puente::nulo(abrir_carpeta_juego(*v->biblioteca, *id));
    });

    d.asincrono("portada_propia_elegir", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto elegido = elegir(*v, {false, idioma::traducir("Elige una imagen para la portada"), idioma::traducir("Imagen"),
                                   {"png", "jpg", "jpeg", "webp"}});
        if (!elegido) return elegido.error();
        // Null means the user cancelled; a new cover is answered with its address as text.
        if (!*elegido) return Json(nullptr);
        auto ruta = plataforma::ruta_local(**elegido);
        if (!ruta) return ruta.error();
        auto url = portadas_propias::elegir(nucleo::carpeta_datos(), *id, *ruta);
        if (!url) return url.error();
        return Json(*url);
    });

    d.sincrono("portadas_propias", [](puente::Llamada&) -> Resultado<Json> {
        // An object from id to cover address; with no covers it is an empty object and not null.
        Json r = Json::object();
        for (const auto& [id, url] : portadas_propias::todas(nucleo::carpeta_datos())) nucleo::json::anadir_nueva(r, id, url);
        return r;
    });

    d.sincrono("portada_propia_quitar", [](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        return puente::nulo(portadas_propias::quitar(nucleo::carpeta_datos(), *id));
    });

    // Needs nothing from Vecinos, so nothing is captured; the store's name is checked inside
    // abrir_descargas.
    d.sincrono("abrir_descargas", [](puente::Llamada& ll) -> Resultado<Json> {
        auto tienda = ll.argumento<std::string>("tienda");
        if (!tienda) return tienda.error();
        return puente::nulo(abrir_descargas(*tienda));
    });
}

}  // namespace biblioteca
