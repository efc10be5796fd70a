/*
 * Registers the page's search and its store links as asynchronous commands. Both read their
 * arguments first and return the first error found, then hand the work to a blocking task and wait
 * for its answer. The search also writes its JSON inside that task, so the command itself does no
 * more than pass the result on.
 */
#include "shopvyr/conectar_busqueda.hpp"

#include <cstdint>
#include <string>

#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/respuesta_bloqueante.hpp"
#include "puente/despachador.hpp"
#include "shopvyr/busqueda.hpp"
#include "shopvyr/enlaces.hpp"

namespace shopvyr {

using nucleo::Resultado;

void conectar_busqueda(puente::Despachador& d, std::shared_ptr<Estado> estado, std::shared_ptr<biblioteca::Biblioteca> biblioteca) {
    d.asincrono("shopvyr_buscar", [estado, biblioteca](puente::Llamada& ll) -> Resultado<Json> {
        auto tienda = ll.argumento<std::string>("tienda");
        if (!tienda) return tienda.error();
        auto filtros_json = ll.argumento<Json>("filtros");
        if (!filtros_json) return filtros_json.error();
        auto pagina = ll.argumento<std::uint32_t>("pagina");
        if (!pagina) return pagina.error();
        auto filtros = leer_filtros(*filtros_json);
        if (!filtros) return filtros.error();
        // The task gets copies of the arguments and shares ownership of the state and the library,
        // so nothing it uses depends on the call object.
        return nucleo::esperar_en_bloqueante<Json>(
            "shopvyr_buscar",
            [estado, biblioteca, tienda = *tienda, f = *filtros, p = *pagina]() -> Resultado<Json> {
                auto b = buscar_en_tiendas(*estado, tienda, f, p, *biblioteca);
                if (!b) return b.error();
                return busqueda_json(*b);
            },
            idioma::traducir("La tarea se interrumpió"));
    });
    d.asincrono("shopvyr_abrir", [](puente::Llamada& ll) -> Resultado<Json> {
        auto tienda = ll.argumento<std::string>("tienda");
        if (!tienda) return tienda.error();
        auto ruta = ll.argumento<std::string>("ruta");
        if (!ruta) return ruta.error();
        auto en_app = ll.argumento<bool>("en_app");
        if (!en_app) return en_app.error();
        // The launcher's window restore waits up to a second: not on a worker that answers the page.
        auto r = nucleo::esperar_en_bloqueante<Json>(
            "shopvyr_abrir",
            [tienda = *tienda, ruta = *ruta, en = *en_app]() -> Resultado<Json> {
                // Opening has no data to give back: success answers null, and a failure passes on
                // the error of abrir_tienda unchanged.
                if (auto a = abrir_tienda(tienda, ruta, en); !a) return a.error();
                return Json(nullptr);
            },
            idioma::traducir("La tarea se interrumpió"));
        return r;
    });
}

}  // namespace shopvyr
