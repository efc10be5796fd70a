#include "bench/lab/comunidad_comandos.hpp"

#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/respuesta_bloqueante.hpp"

namespace bench::comunidad {

void to_json(Json& j, const Registro& r) { j = Json{{"apodo", r.apodo}, {"pendiente", r.pendiente}}; }

nucleo::Resultado<Registro> cambiar_apodo(Apodo& apodo, std::string_view texto) {
    const std::string limpio = apodo.limpiar(texto);
    // Nothing left clears the nickname; the board keeps no empty name, so it is not told.
    if (limpio.empty()) return Registro{apodo.guardar("")};
    // A packaged installation would store without asking the board; this build never is one.
    auto registrado = apodo.registrar(limpio);
    if (!registrado) return registrado.error();
    return Registro{apodo.guardar(registrado->apodo), registrado->pendiente};
}

void conectar_comunidad(puente::Despachador& d, puente::Conexiones& c, VecinosComunidad v) {
    c.anotar("bench/lab", "hall_directo", v.hall);
    c.anotar("bench/lab", "apodo", v.apodo);
    d.asincrono("bench_comunidad", [hall = v.hall](puente::Llamada&) -> nucleo::Resultado<Json> {
        // The database and the backend both block: the blocking pool, not a worker.
        auto r = nucleo::lanzar_con_respuesta<Hall>(
                     "bench_comunidad", [hall]() -> nucleo::Resultado<Hall> { return leer_hall(*hall); },
                     idioma::traducir("La tarea se interrumpió"))
                     .get();
        if (!r) return r.error();
        return Json(*r);
    });
    d.sincrono("bench_apodo", [apodo = v.apodo](puente::Llamada&) -> nucleo::Resultado<Json> {
        return Json(apodo->leer());
    });
    d.asincrono("bench_apodo_cambiar", [apodo = v.apodo](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto texto = ll.argumento<std::string>("apodo");
        if (!texto) return texto.error();
        auto r = nucleo::lanzar_con_respuesta<Registro>(
                     "bench_apodo_cambiar",
                     [apodo, t = *texto]() -> nucleo::Resultado<Registro> { return cambiar_apodo(*apodo, t); },
                     idioma::traducir("La tarea se interrumpió"))
                     .get();
        if (!r) return r.error();
        return Json(*r);
    });
}

}  // namespace bench::comunidad
