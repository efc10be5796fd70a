/*
 * Registers the commands that start, stop and query the TV server, change its code and turn a
 * viewer away. Quick queries answer synchronously, while those that may start or stop threads go
 * through one helper that runs them as blocking tasks. Each handler keeps its own shared pointer
 * to the server state, which therefore outlives the registration. The settings lock is taken only
 * to read or save settings and is let go before the server is touched.
 */
#include "tvvyr/web/conectar.hpp"

#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "nucleo/respuesta_bloqueante.hpp"
#include "puente/despachador.hpp"
#include "tvvyr/ajustes.hpp"
#include "tvvyr/monitores.hpp"
#include "tvvyr/web/codigo.hpp"
#include "tvvyr/web/estado_web.hpp"
#include "tvvyr/web/servidor.hpp"

namespace tvvyr::web {

using nucleo::Resultado;

namespace {

// Reads the state at the moment of the call, so a command that has just changed the server answers
// with the result of that change.
Json con_nombres(Estado& e) { return escribir_estado(nombrar_espectadores(estado(e))); }

// Binding a port and joining threads are blocking work: never on the runtime's own workers.
Resultado<Json> en_bloqueante(const char* nombre, std::function<Resultado<Json>()> cuerpo) {
    // The last argument is the error text for a task cut short by the application closing; it
    // carries the command's name.
    return nucleo::esperar_en_bloqueante<Json>(
        nombre, std::move(cuerpo),
        idioma::traducir("No se pudo terminar «{comando}»: la aplicación se está cerrando.", {{"comando", nombre}}));
}

}  // namespace

void conectar(puente::Despachador& d, std::shared_ptr<Estado> e) {
    d.sincrono("tvvyr_web_estado", [e](puente::Llamada&) -> Resultado<Json> { return con_nombres(*e); });

    d.sincrono("tvvyr_web_monitores", [](puente::Llamada&) -> Resultado<Json> {
        Json r = Json::array();
        for (const auto& m : monitores_con_nombre(listar_monitores())) {
            Json x = Json::object();
            x["id"] = m.id;
            x["nombre"] = m.nombre;
            r.push_back(std::move(x));
        }
        return r;
    });

    d.asincrono("tvvyr_web_empezar", [e](puente::Llamada& ll) -> Resultado<Json> {
        auto reiniciar = ll.opcional<bool>("reiniciar");
        if (!reiniciar) return reiniciar.error();
        // With no cast in this build, a restart for a Chromecast's quality has nothing to adjust.
        return en_bloqueante("tvvyr_web_empezar", [e]() -> Resultado<Json> {
            Opciones o;
            {
                // This scope ends before `empezar`, so a slow start does not hold up other users
                // of the settings.
                std::lock_guard g(cerrojo_ajustes());
                auto a = leer_ajustes();
                o = opciones_desde_ajustes(a);
            }
            auto r = empezar(*e, o);
            if (!r) return r.error();
            return escribir_estado(nombrar_espectadores(std::move(*r)));
        });
    });

    d.asincrono("tvvyr_web_codigo", [e](puente::Llamada&) -> Resultado<Json> {
        return en_bloqueante("tvvyr_web_codigo", [e]() -> Resultado<Json> {
            Ajustes a;
            Opciones o;
            {
                std::lock_guard g(cerrojo_ajustes());
                a = leer_ajustes();
                std::string nuevo;
                // Drawn again while it equals the stored code, so the command always changes it
                // and the old code stops matching.
                do nuevo = nuevo_codigo();
                while (nuevo.empty() || nuevo == a.codigo_web);
                a.codigo_web = nuevo;
                guardar_ajustes(a);
                // The code just stored has six characters, so this call keeps it and does not save
                // a second time.
                o = opciones_desde_ajustes(a);
            }
            // A running server was started with the old code, so it is started again with the new
            // options. A stopped one stays stopped and takes the code from the settings next time.
            // If the restart fails, the new code remains saved.
            if (estado(*e).activa) {
                if (auto r = empezar(*e, o); !r) return r.error();
            }
            // Answers with the settings, which hold the new code, and not with the server state as
            // the other commands do.
            return Json(a);
        });
    });

    d.asincrono("tvvyr_web_echar", [e](puente::Llamada& ll) -> Resultado<Json> {
        auto ip = ll.argumento<std::string>("ip");
        if (!ip) return ip.error();
        // The address is copied into the task, which then does not depend on the call object.
        return en_bloqueante("tvvyr_web_echar", [e, ip = *ip]() -> Resultado<Json> {
            echar_direccion(*e, ip);
            return con_nombres(*e);
        });
    });

    d.asincrono("tvvyr_web_parar", [e](puente::Llamada&) -> Resultado<Json> {
        return en_bloqueante("tvvyr_web_parar", [e]() -> Resultado<Json> {
            parar(*e);
            return Json(nullptr);
        });
    });
}

}  // namespace tvvyr::web
