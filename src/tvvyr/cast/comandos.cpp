#include "tvvyr/cast/comandos.hpp"

#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/respuesta_bloqueante.hpp"
#include "puente/despachador.hpp"
#include "tvvyr/cast/descubrir.hpp"

namespace tvvyr::cast {

void registrar_comandos(puente::Despachador& d) {
    d.asincrono("tvvyr_cast_buscar", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto segundos = ll.opcional<std::uint64_t>("segundos");
        if (!segundos) return segundos.error();
        const std::uint64_t s = segundos->value_or(4);
        // Up to 15 s of listening: a blocking thread's work, never a runtime worker's.
        return nucleo::esperar_en_bloqueante<Json>(
            "tvvyr_cast_buscar",
            [s]() -> nucleo::Resultado<Json> {
                auto r = buscar(s, std::nullopt);
                if (!r) return r.error();
                return Json(*r);
            },
            idioma::traducir("No se pudo terminar «{comando}»: la aplicación se está cerrando.", {{"comando", "tvvyr_cast_buscar"}}));
    });
}

}  // namespace tvvyr::cast
