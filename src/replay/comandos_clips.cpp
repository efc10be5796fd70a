// The clip library's commands: every path the page sends passes the clip check before anything
// touches it.
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "plataforma/acciones.hpp"
#include "plataforma/procesos.hpp"
#include "puente/despachador.hpp"
#include "replay/clips_carpeta.hpp"
#include "replay/comandos_clips.hpp"

namespace replay {

namespace {

using nucleo::Resultado;
using puente::Llamada;

// Reads the "ruta" argument and passes it through ruta_de_clip. A missing or mistyped argument and
// a refused path both come back as the error. The path is built from what ruta_de_clip returned,
// not from the page's own string, so a handler must use this result and not read "ruta" again.
nucleo::Resultado<fs::path> clip_del_argumento(Llamada& ll) {
    auto ruta = ll.argumento<std::string>("ruta");
    if (!ruta) return ruta.error();
    auto aceptada = ruta_de_clip(*ruta);
    if (!aceptada) return aceptada.error();
    return fs::path(*aceptada);
}

// Turns a result that carries no value into the page's answer: null when it worked, the error
// otherwise.
Resultado<Json> nulo_o(nucleo::Resultado<void> r) {
    if (!r) return r.error();
    return Json(nullptr);
}

}  // namespace

// The handlers run long after this function has returned, so each one that needs g or nube
// captures its own shared_ptr copy; capturing the parameters by reference would leave them
// dangling.
void conectar_clips(puente::Despachador& d, std::shared_ptr<Grabador> g, std::shared_ptr<NubeClips> nube) {
    d.sincrono("replay_clips", [g, nube](Llamada&) -> Resultado<Json> {
        Json r = Json::array();
        for (const auto& c : listar_clips(carpeta_de_clips(), *nube, clips_escribiendose(*g))) r.push_back(escribir_clip(c));
        return r;
    });

    d.sincrono("replay_mostrar_clip", [](Llamada& ll) -> Resultado<Json> {
        auto clip = clip_del_argumento(ll);
        if (!clip) return clip.error();
        return nulo_o(plataforma::acciones()->mostrar_en_carpeta(*clip));
    });

    d.sincrono("replay_abrir_carpeta", [](Llamada&) -> Resultado<Json> {
        const fs::path carpeta = carpeta_de_clips();
        std::error_code ec;
        // A folder that already exists is no error here, so ec is set only when the folder can't
        // be made. Creating it first lets the command work before any clip has been saved.
        fs::create_directories(carpeta, ec);
        if (ec) return nucleo::fallo(ec.message());
        return nulo_o(plataforma::acciones()->abrir(carpeta.string()));
    });

    d.sincrono("replay_renombrar", [nube](Llamada& ll) -> Resultado<Json> {
        auto clip = clip_del_argumento(ll);
        if (!clip) return clip.error();
        auto nombre = ll.argumento<std::string>("nombre");
        if (!nombre) return nombre.error();
        auto r = renombrar_clip(*clip, *nombre, *nube);
        if (!r) return r.error();
        return Json(*r);
    });

    // Calls the free borrar_clip and hands it no cloud object; deleting through nube is a separate
    // command, replay_borrar_de_nube.
    d.sincrono("replay_borrar_clip", [](Llamada& ll) -> Resultado<Json> {
        auto clip = clip_del_argumento(ll);
        if (!clip) return clip.error();
        return nulo_o(borrar_clip(*clip));
    });

    d.sincrono("replay_guardar_imagen", [](Llamada& ll) -> Resultado<Json> {
        auto clip = clip_del_argumento(ll);
        if (!clip) return clip.error();
        auto segundo = ll.argumento<double>("segundo");
        if (!segundo) return segundo.error();
        auto datos = ll.argumento<std::string>("datos");
        if (!datos) return datos.error();
        // Reached only once the clip, the second and the data have all been read, so a bad
        // argument ends the command before guardar_imagen is called.
        auto r = guardar_imagen(*clip, *segundo, *datos);
        if (!r) return r.error();
        return Json(*r);
    });

    d.sincrono("replay_hay_vlc", [](Llamada&) -> Resultado<Json> { return Json(buscar_vlc().has_value()); });

    d.sincrono("replay_abrir_con_vlc", [](Llamada& ll) -> Resultado<Json> {
        auto clip = clip_del_argumento(ll);
        if (!clip) return clip.error();
        // Looked up again instead of relying on an earlier replay_hay_vlc answer, since VLC may
        // have been installed or removed in between.
        auto vlc = buscar_vlc();
        if (!vlc) return nucleo::fallo(idioma::traducir("No encuentro VLC en este PC"));
        // The clip is VLC's one argument, never part of a line a shell would read.
        plataforma::Orden o;
        o.programa = *vlc;
        o.argumentos = {clip->string()};
        o.separado = true;
        auto pid = plataforma::procesos()->iniciar(o);
        if (!pid) return pid.error();
        return Json(nullptr);
    });

    d.sincrono("replay_abrir_extension", [](Llamada& ll) -> Resultado<Json> {
        auto formato = ll.argumento<std::string>("formato");
        if (!formato) return formato.error();
        // The page names only a format; the link that gets opened is the one enlace_extension
        // returns, and its error ends the command before anything opens.
        auto enlace = enlace_extension(*formato);
        if (!enlace) return enlace.error();
        return nulo_o(plataforma::acciones()->abrir(*enlace));
    });

    // Uploads and the cloud's listing run on the network: off the page's thread.
    d.asincrono("replay_subir_clip", [nube](Llamada& ll) -> Resultado<Json> {
        auto clip = clip_del_argumento(ll);
        if (!clip) return clip.error();
        auto r = nube->subir_clip(carpeta_de_clips(), *clip);
        if (!r) return r.error();
        // "enlace" is present in every successful answer, as null when the upload returned no
        // link, so the page can read the key without testing for it.
        return Json{{"nube", r->nube}, {"enlace", r->enlace ? Json(*r->enlace) : Json(nullptr)}};
    });

    d.asincrono("replay_clips_en_nube", [nube](Llamada&) -> Resultado<Json> {
        auto r = nube->clips_en_nube();
        if (!r) return r.error();
        return Json(*r);
    });

    d.asincrono("replay_borrar_de_nube", [nube](Llamada& ll) -> Resultado<Json> {
        auto clip = clip_del_argumento(ll);
        if (!clip) return clip.error();
        return nulo_o(nube->borrar_clip(*clip));
    });
}

}  // namespace replay
