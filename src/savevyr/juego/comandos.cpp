#include <algorithm>
#include <mutex>

#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "puente/despachador.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/huecos.hpp"
#include "savevyr/juego/juego.hpp"

namespace savevyr {

void registrar_comandos_juego(puente::Despachador& d, std::shared_ptr<VecinosJuego> v) {
    d.asincrono("savevyr_restaurar", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto archivo = ll.argumento<std::string>("archivo");
        if (!archivo) return archivo.error();
        auto j = juego_de_biblioteca(*v->biblioteca, *id);
        if (!j) return j.error();
        auto r = restaurar_copia(*v, *j, *archivo);
        if (!r) return r.error();
        v->nube->sincronizar_huecos(*j, std::nullopt);
        return Json(*r);
    });

    d.asincrono("savevyr_partidas", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto j = juego_de_biblioteca(*v->biblioteca, *id);
        if (!j) return j.error();
        return Json(partidas_de_juego(*v, *j));
    });

    d.asincrono("huecos_estado", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto j = juego_de_biblioteca(*v->biblioteca, *id);
        if (!j) return j.error();
        Json estado;
        {
            std::lock_guard g(v->estado->candado_copias());
            estado = huecos::estado_huecos(*v, *j);
        }
        // Started after the answer is ready: the page shows what is here at once and reloads
        // when the cloud's slots land.
        v->nube->traer_huecos(*j);
        return estado;
    });

    d.sincrono("huecos_renombrar", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto n = ll.argumento<std::uint32_t>("n");
        if (!n) return n.error();
        auto nombre = ll.argumento<std::string>("nombre");
        if (!nombre) return nombre.error();
        if (auto r = huecos::renombrar_hueco(*v, *id, *n, *nombre); !r) return r.error();
        if (auto j = juego_de_biblioteca(*v->biblioteca, *id)) v->nube->sincronizar_huecos(*j, std::nullopt);
        return Json(nullptr);
    });

    d.asincrono("huecos_cambiar", [v](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto n = ll.argumento<std::uint32_t>("n");
        if (!n) return n.error();
        auto modo = ll.argumento<std::string>("modo");
        if (!modo) return modo.error();
        auto j = juego_de_biblioteca(*v->biblioteca, *id);
        if (!j) return j.error();
        const auto en_marcha = v->en_marcha->juegos_en_marcha();
        if (std::find(en_marcha.begin(), en_marcha.end(), j->id) != en_marcha.end())
            return nucleo::fallo(idioma::traducir("Cierra el juego antes de cambiar de hueco"));
        const auto m = huecos::modo_de_texto(*modo);
        std::lock_guard g(v->estado->candado_copias());
        if (auto r = huecos::cambiar_hueco(*v, *j, *n, static_cast<std::uint8_t>(m)); !r) return r.error();
        v->nube->sincronizar_huecos(*j, std::nullopt);
        return Json(nullptr);
    });
}

}  // namespace savevyr
