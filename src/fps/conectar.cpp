/*
 * Builds the objects of frame-rate capture and ties them together: the host gets the neighbours
 * and the tool, Capturas gets the host, and the commands get both Capturas and the copies they
 * need.
 */
#include "fps/conectar.hpp"

#include "fps/anfitrion.hpp"
#include "fps/comandos.hpp"
#include "fps/bateria.hpp"
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"
#include "puente/conexiones.hpp"

namespace fps {

std::shared_ptr<Capturas> conectar(puente::Despachador& d, puente::Conexiones& c, Vecinos v, Herramienta h) {
    c.anotar("fps", "directo", v.directo);
    c.anotar("fps", "sensores", v.sensores);
    c.anotar("fps", "memoria", v.memoria);
    c.anotar("fps", "potato", v.potato);
    c.anotar("fps", "informe", v.informe);
    c.anotar("fps", "hilos", v.hilos);
    c.anotar("fps", "juegos_en_marcha", v.juegos);
    // The readers' logs, copied from the HUD page to report a battery that reads wrong.
    d.sincrono("bateria_registro", [](puente::Llamada&) -> nucleo::Resultado<Json> { return Json(bateria::texto_registros()); });
    // These copies are taken before v and h are moved into the host; the null is filled in below,
    // once Capturas exists and before the commands are registered.
    auto funciones = std::make_shared<Funciones>(Funciones{h.origen, h.capa, nullptr, v.juegos});
    auto anfitrion = std::make_shared<AnfitrionSistema>(std::move(v), std::move(h));
    auto capturas = std::make_shared<Capturas>(anfitrion);
    anfitrion->fijar_capturas(capturas);
    funciones->capturas = capturas;
    registrar_comandos(d, std::move(funciones));
    return capturas;
}

}  // namespace fps
