#include "tvvyr/cast/comandos.hpp"

#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include "nucleo/reloj.hpp"
#include "nucleo/respuesta_bloqueante.hpp"
#include "nucleo/texto.hpp"
#include "puente/despachador.hpp"
#include "tvvyr/ajustes.hpp"
#include "tvvyr/cast/descubrir.hpp"
#include "tvvyr/cast/sesion.hpp"
#include "tvvyr/web/codigo.hpp"

namespace tvvyr::cast {

namespace {

// The devices the last search heard, and when it ended. Picking one of them from the list is the
// user choosing a device, the one way a new certificate is let in for a pinned id (after a reset,
// say); a record the page kept from an earlier cast carries no such choice.
struct UltimaBusqueda {
    std::mutex m;
    std::vector<std::string> ids;
    nucleo::reloj::Mono::time_point fin{};

    void anotar(const std::vector<Equipo>& equipos) {
        std::lock_guard g(m);
        ids.clear();
        for (const auto& e : equipos) ids.push_back(e.id);
        fin = nucleo::reloj::monotono();
    }
    bool oyo(const std::string& id) {
        std::lock_guard g(m);
        if (ids.empty() || nucleo::reloj::monotono() - fin > std::chrono::milliseconds(120'000)) return false;
        return std::any_of(ids.begin(), ids.end(), [&](const std::string& x) { return nucleo::texto::iguales_sin_mayusculas_ascii(x, id); });
    }
};

nucleo::Resultado<Json> en_bloqueante(const char* nombre, std::function<nucleo::Resultado<Json>()> cuerpo) {
    return nucleo::esperar_en_bloqueante<Json>(
        nombre, std::move(cuerpo),
        idioma::traducir("No se pudo terminar «{comando}»: la aplicación se está cerrando.", {{"comando", nombre}}));
}

}  // namespace

void registrar_comandos(puente::Despachador& d, std::shared_ptr<web::Estado> web) {
    auto busqueda = std::make_shared<UltimaBusqueda>();
    d.asincrono("tvvyr_cast_buscar", [busqueda](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto segundos = ll.opcional<std::uint64_t>("segundos");
        if (!segundos) return segundos.error();
        const std::uint64_t s = segundos->value_or(4);
        // Up to 15 s of listening: a blocking thread's work, never a runtime worker's.
        return nucleo::esperar_en_bloqueante<Json>(
            "tvvyr_cast_buscar",
            [s, busqueda]() -> nucleo::Resultado<Json> {
                auto r = buscar(s, std::nullopt);
                if (!r) return r.error();
                busqueda->anotar(*r);
                return Json(*r);
            },
            idioma::traducir("No se pudo terminar «{comando}»: la aplicación se está cerrando.", {{"comando", "tvvyr_cast_buscar"}}));
    });

    d.asincrono("tvvyr_cast_enviar", [web, busqueda](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto crudo = ll.argumento<Json>("equipo");
        if (!crudo) return crudo.error();
        auto reciente = ll.opcional<bool>("reciente");
        if (!reciente) return reciente.error();
        Equipo equipo;
        try {
            from_json(*crudo, equipo);
        } catch (const std::exception&) {
            return nucleo::fallo(idioma::traducir("La dirección del Chromecast no vale."));
        }
        return en_bloqueante("tvvyr_cast_enviar", [web, busqueda, equipo, fresco = reciente->value_or(false)]() mutable -> nucleo::Resultado<Json> {
            const bool de_la_lista = fresco && busqueda->oyo(equipo.id);
            if (!fresco) {
                auto r = buscar_equipo(equipo);
                if (!r) return r.error();
                equipo = std::move(*r);
            }
            web::Opciones o;
            {
                std::lock_guard g(cerrojo_ajustes());
                auto a = leer_ajustes();
                o = web::opciones_desde_ajustes(a);
                // The certificate pin is this side's own, never the page's: the page keeps the
                // record of the cast state, which has no pin, and sending that must not lift it,
                // or whatever took the device's id next would get the code in the LOAD. Only the
                // device picked from a search just made starts again without one.
                const bool mismo = a.cast && nucleo::texto::iguales_sin_mayusculas_ascii(a.cast->id, equipo.id);
                equipo.huella = mismo && !de_la_lista ? a.cast->huella : std::string();
                if (a.cast != equipo) {
                    a.cast = equipo;
                    guardar_ajustes(a);
                }
            }
            auto r = empezar(web, equipo, o);
            if (!r) return r.error();
            return escribir_estado(*r);
        });
    });

    d.asincrono("tvvyr_cast_parar", [web](puente::Llamada&) -> nucleo::Resultado<Json> {
        return en_bloqueante("tvvyr_cast_parar", [web]() -> nucleo::Resultado<Json> {
            parar_servidor(*web);
            return Json(nullptr);
        });
    });

    d.sincrono("tvvyr_cast_estado", [](puente::Llamada&) -> nucleo::Resultado<Json> { return escribir_estado(estado()); });
}

}  // namespace tvvyr::cast
