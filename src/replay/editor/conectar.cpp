// Every path the page sends passes the clip check before the clip is opened or anything written.
#include "replay/editor/conectar.hpp"

#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/respuesta_bloqueante.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/entorno.hpp"
#include "puente/despachador.hpp"
#include "replay/clips_carpeta.hpp"
#include "replay/editor/abrir.hpp"
#include "replay/editor/exportar.hpp"
#include "replay/sonido_clip.hpp"

namespace replay::editor {

namespace fs = std::filesystem;

namespace {

std::filesystem::path carpeta_temporal() {
    if (auto t = plataforma::entorno()->carpeta(plataforma::Carpeta::temporal); t && !t->empty()) return *t;
    return plataforma::archivos::carpeta_temporal();
}

}  // namespace

void conectar(puente::Despachador& d, std::shared_ptr<UltimoClip> sonido) {
    // Opening reads the clip's whole index, and an export may take minutes: both on the
    // blocking pool, the page's answer waiting for them.
    d.asincrono("replay_abrir_clip", [sonido](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto ruta = ll.argumento<std::string>("ruta");
        if (!ruta) return ruta.error();
        auto clip = ruta_de_clip(*ruta);
        if (!clip) return clip.error();
        auto r = nucleo::lanzar_con_respuesta<ClipEnEditor>(
                     "replay_abrir_clip",
                     [clip = fs::path(*clip), sonido] {
                         auto c = abrir_en_editor(clip, *sonido);
                         if (c) quitar_carpeta_editor(carpeta_temporal());
                         return c;
                     },
                     idioma::traducir("La tarea se interrumpió"))
                     .get();
        if (!r) return r.error();
        return Json(*r);
    });

    d.asincrono("replay_exportar", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto e = ll.argumento<Exportar>("exportar");
        if (!e) return e.error();
        auto clip = ruta_de_clip(e->ruta);
        if (!clip) return clip.error();
        e->ruta = *clip;
        auto r = nucleo::lanzar_con_respuesta<std::string>(
                     "replay_exportar", [e = std::move(*e)] { return exportar(e); },
                     idioma::traducir("La tarea se interrumpió"))
                     .get();
        if (!r) return r.error();
        return Json(*r);
    });
}

}  // namespace replay::editor
