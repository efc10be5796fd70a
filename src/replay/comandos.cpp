// The recorder page's commands: thin, each reads its arguments, calls the feature and shapes
// the answer.
#include <fmt/core.h>

#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "puente/conexiones.hpp"
#include "puente/despachador.hpp"
#include "replay/ajustes.hpp"
#include "replay/calculo.hpp"
#include "replay/comandos_clips.hpp"
#include "replay/carpeta.hpp"
#include "replay/conectar.hpp"
#include "replay/decodificador.hpp"
#include "replay/estado.hpp"
#include "replay/mando.hpp"
#include "replay/registro.hpp"

namespace replay {

namespace {

using puente::Llamada;

// A single-precision level written in its own shortest form (0.1, not 0.10000000149011612).
Json nivel(std::uint32_t bruto) {
    const float v = static_cast<float>(bruto) / 10'000.0f;
    return Json(std::stod(fmt::format("{}", v)));
}

Resultado<Json> orden_nula(Grabador& g, OrdenGrabador o) {
    enviar_orden(g, std::move(o));
    return Json(nullptr);
}

}  // namespace

void conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v) {
    auto procesador = c.anotar("replay", "procesador", v.procesador);
    auto hud = c.anotar("replay", "secciones_hud", v.hud);
    auto dialogo = c.anotar("replay", "dialogo_carpeta", v.dialogo);
    const std::shared_ptr<Grabador> g = v.grabador;
    if (auto cc = g->capa_chat.bloquear(); !cc.envenenado()) *cc = v.chat;
    // The saved volumes, before the page can change one live: the control thread starts later and
    // must not put a live change back.
    {
        const Ajustes a = leer_ajustes();
        for (std::size_t i = 0; i < 4; ++i) g->volumenes_audio[i].store(std::min<std::uint32_t>(a.volumen[i], 200));
    }
    conectar_clips(d, g, c.anotar("replay", "nube_clips", v.nube));
    conectar_directo(d, g, dialogo);

    auto pagina = [g, procesador, hud]() -> Json { return escribir_pagina(estado_pagina(*g, *procesador, *hud)); };

    d.sincrono("replay_estado", [pagina](Llamada&) -> Resultado<Json> { return pagina(); });

    // The switches of "En el juego": which of the recorder's values the HUD's own line shows.
    d.sincrono("replay_hud", [hud](Llamada& ll) -> Resultado<Json> {
        auto datos = ll.argumento<std::vector<std::string>>("datos");
        if (!datos) return datos.error();
        return puente::nulo(hud->guardar_datos_replay(std::move(*datos)));
    });

    d.sincrono("replay_guardar", [g, pagina](Llamada& ll) -> Resultado<Json> {
        auto valor = ll.argumento<Json>("ajustes");
        if (!valor) return valor.error();
        auto a = ajustes_del_argumento(*valor, ll.comando());
        if (!a) return a.error();
        auto r = guardar_ajustes(*g, std::move(*a));
        if (!r) return r.error();
        return pagina();
    });

    d.sincrono("replay_calcular", [g](Llamada& ll) -> Resultado<Json> {
        auto valor = ll.argumento<Json>("ajustes");
        if (!valor) return valor.error();
        auto segundos = ll.argumento<std::uint32_t>("segundos");
        if (!segundos) return segundos.error();
        auto a = ajustes_del_argumento(*valor, ll.comando());
        if (!a) return a.error();
        return escribir_calculo(calcular(*a, *segundos, captura_del_escritorio(*g)));
    });

    d.sincrono("replay_volumen", [g](Llamada& ll) -> Resultado<Json> {
        auto fuente = ll.argumento<std::uint64_t>("fuente");
        if (!fuente) return fuente.error();
        auto porcentaje = ll.argumento<std::uint32_t>("porcentaje");
        if (!porcentaje) return porcentaje.error();
        if (*fuente <= 3) g->volumenes_audio[*fuente].store(std::min<std::uint32_t>(*porcentaje, 200));
        return Json(nullptr);
    });

    d.sincrono("replay_niveles", [g](Llamada&) -> Resultado<Json> {
        Json r = Json::array();
        for (auto& n : g->niveles_audio) r.push_back(nivel(n.exchange(0)));
        return r;
    });

    // Polled while the user holds the combination to learn: one read of the pads per call.
    d.sincrono("replay_mando_botones", [](Llamada&) -> Resultado<Json> { return Json(botones_de_todos()); });

    d.sincrono("replay_clip_ya", [g](Llamada&) { return orden_nula(*g, orden::ClipYa{}); });
    d.sincrono("replay_grabar", [g](Llamada&) { return orden_nula(*g, orden::Grabar{}); });
    d.sincrono("replay_pausar", [g](Llamada&) { return orden_nula(*g, orden::Pausar{}); });
    d.sincrono("replay_probar", [g](Llamada& ll) -> Resultado<Json> {
        auto activo = ll.argumento<bool>("activo");
        if (!activo) return activo.error();
        return orden_nula(*g, orden::Probar{*activo});
    });

    // Opening a decoder takes a moment: off the page's thread.
    d.asincrono("replay_extensiones", [](Llamada&) -> Resultado<Json> { return Json{{"av1", hay_av1()}}; });

    d.sincrono("replay_registro", [](Llamada&) -> Resultado<Json> { return Json(texto_registro()); });
    d.sincrono("replay_registro_borrar", [](Llamada&) -> Resultado<Json> {
        borrar_registro();
        return Json(nullptr);
    });

    d.asincrono("replay_elegir_carpeta", [dialogo](Llamada&) -> Resultado<Json> {
        auto elegida = dialogo->elegir_carpeta(idioma::traducir("¿Dónde guardo los clips?"), "");
        // The picker itself failing is a cancelled choice: the page keeps its folder.
        if (!elegida || !*elegida || (*elegida)->empty()) return Json(nullptr);
        const fs::path base(**elegida);
        for (const fs::path& candidata : {base, base / "Replayvyr"})
            if (carpeta_permitida(candidata.string())) return Json(candidata.string());
        return Json(nullptr);
    });
}

}  // namespace replay
