// Every path the page sends passes the clip check before the clip is opened or anything written.
#include "replay/editor/conectar.hpp"

#include "nucleo/json.hpp"
#include "plataforma/archivos.hpp"
#include "plataforma/entorno.hpp"
#include "puente/despachador.hpp"
#include "replay/clips_carpeta.hpp"
#include "replay/editor/abrir.hpp"
#include "replay/editor/exportar.hpp"
#include "replay/sonido_clip.hpp"

namespace replay::editor {

namespace {

std::filesystem::path carpeta_temporal() {
    if (auto t = plataforma::entorno()->carpeta(plataforma::Carpeta::temporal); t && !t->empty()) return *t;
    return plataforma::archivos::carpeta_temporal();
}

}  // namespace

void conectar(puente::Despachador& d, std::shared_ptr<UltimoClip> sonido) {
    // Opening reads the clip's whole index: off the page's thread.
    d.asincrono("replay_abrir_clip", [sonido](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto ruta = ll.argumento<std::string>("ruta");
        if (!ruta) return ruta.error();
        auto clip = ruta_de_clip(*ruta);
        if (!clip) return clip.error();
        auto r = abrir_en_editor(*clip, *sonido);
        if (!r) return r.error();
        quitar_carpeta_editor(carpeta_temporal());
        return Json(*r);
    });

    // Each export is a task of its own that may block for the whole cut.
    d.asincrono("replay_exportar", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto e = ll.argumento<Exportar>("exportar");
        if (!e) return e.error();
        auto clip = ruta_de_clip(e->ruta);
        if (!clip) return clip.error();
        e->ruta = *clip;
        auto r = exportar(*e);
        if (!r) return r.error();
        return Json(*r);
    });
}

}  // namespace replay::editor
