#include <algorithm>

#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/bd/contexto.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/grandes.hpp"
#include "savevyr/juego/juego.hpp"
#include "savevyr/juego/respaldar.hpp"

namespace savevyr {

namespace {

Resultado<Json> juegos_de(const std::shared_ptr<VecinosJuego>& v, std::vector<biblioteca::Juego>& juegos) {
    auto g = v->biblioteca->mapa().bloquear();
    if (g.envenenado()) return nucleo::fallo("poisoned lock: another task failed inside");
    for (const auto& [id, j] : *g) juegos.push_back(j);
    return Json(nullptr);
}

}  // namespace

void registrar_comandos_pagina(puente::Despachador& d, std::shared_ptr<VecinosJuego> v) {
    // ---- listing, copies, pins, large saves
    d.asincrono("savevyr_resumen", [v](puente::Llamada&) -> Resultado<Json> { return resumen_pagina(v); });

    d.asincrono("savevyr_respaldar", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto j = juego_de_biblioteca(*v->biblioteca, *id);
        if (!j) return j.error();
        // A manual copy is never held back for its size.
        auto c = respaldar_juego(*v, *j, MotivoCopia::manual, TipoCierre::normal);
        if (!c) return c.error();
        return Json(*c);
    });

    d.sincrono("savevyr_borrar", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto archivo = ll.argumento<std::string>("archivo");
        if (!archivo) return archivo.error();
        return puente::nulo(borrar_copia(*v, *id, *archivo));
    });

    d.sincrono("savevyr_fijar", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto archivo = ll.argumento<std::string>("archivo");
        if (!archivo) return archivo.error();
        auto fijar = ll.argumento<bool>("fijar");
        if (!fijar) return fijar.error();
        return puente::nulo(fijar_copia(*v, *id, *archivo, *fijar));
    });

    d.sincrono("savevyr_grandes", [v](puente::Llamada&) -> Resultado<Json> {
        Json r = Json::array();
        for (const auto& g : v->grandes->copia()) r.push_back(g);
        return r;
    });

    d.sincrono("savevyr_grande_decidir", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto decision = ll.argumento<std::string>("decision");
        if (!decision) return decision.error();
        return puente::nulo(decidir_grande(v, *id, *decision));
    });

    d.sincrono("huecos_borrar", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto n = ll.argumento<std::uint32_t>("n");
        if (!n) return n.error();
        if (auto r = huecos::borrar_hueco(*v, *id, *n); !r) return r.error();
        if (auto j = juego_de_biblioteca(*v->biblioteca, *id)) v->nube->sincronizar_huecos(*j, *n);
        return Json(nullptr);
    });

    // ---- folders
    d.asincrono("savevyr_elegir_carpeta", [v](puente::Llamada&) -> Resultado<Json> { return elegir_carpeta_copias(*v); });

    d.asincrono("savevyr_anadir_carpeta", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto r = anadir_carpeta(*v, *id);
        if (!r) return r.error();
        return Json(*r);
    });

    d.asincrono("savevyr_abrir_ruta", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto ruta = ll.argumento<std::string>("ruta");
        if (!ruta) return ruta.error();
        return puente::nulo(abrir_ruta(*v, *id, *ruta));
    });

    d.sincrono("savevyr_abrir_copias", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.opcional<std::string>("id");
        if (!id) return id.error();
        return puente::nulo(abrir_copias(*v, *id));
    });

    d.sincrono("savevyr_mostrar_copia", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto archivo = ll.argumento<std::string>("archivo");
        if (!archivo) return archivo.error();
        return puente::nulo(mostrar_copia(*v, *id, *archivo));
    });

    d.sincrono("savevyr_quitar_carpeta", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto ruta = ll.argumento<std::string>("ruta");
        if (!ruta) return ruta.error();
        return puente::nulo(quitar_carpeta(*v, *id, *ruta));
    });

    d.sincrono("savevyr_no_es_del_juego", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto ruta = ll.argumento<std::string>("ruta");
        if (!ruta) return ruta.error();
        return puente::nulo(no_es_del_juego(*v, *id, *ruta));
    });

    // ---- settings
    d.sincrono("savevyr_estado", [v](puente::Llamada&) -> Resultado<Json> { return estado_ajustes(*v->estado, v->contexto->tablas()); });

    d.sincrono("savevyr_cambiar", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto al_cerrar = ll.argumento<bool>("al_cerrar");
        if (!al_cerrar) return al_cerrar.error();
        auto config = ll.argumento<bool>("config");
        if (!config) return config.error();
        return puente::nulo(cambiar_ajustes_del_usuario(*v->estado, [&](Ajustes& a) {
            a.al_cerrar = *al_cerrar;
            a.config = *config;
        }));
    });

    d.sincrono("savevyr_extra", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto cambio = ll.argumento<Json>("cambio");
        if (!cambio) return cambio.error();
        return puente::nulo(cambiar_extra(*v->estado, *cambio));
    });

    d.sincrono("savevyr_auto", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        const auto sin = v->estado->ajustes().sin_auto;
        return Json(std::find(sin.begin(), sin.end(), *id) == sin.end());
    });

    // ---- export
    d.asincrono("savevyr_exportar", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto modo = ll.argumento<std::string>("modo");
        if (!modo) return modo.error();
        auto id = ll.opcional<std::string>("id");
        if (!id) return id.error();
        std::vector<biblioteca::Juego> juegos;
        if (auto r = juegos_de(v, juegos); !r) return r;
        return exportar_copias(*v, juegos, *modo, *id);
    });
}

}  // namespace savevyr
