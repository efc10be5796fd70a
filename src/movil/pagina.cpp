#include "movil/pagina.hpp"

#include "movil/instalar_mando.hpp"
#include "movil/mando.hpp"

#include <chrono>
#include <future>

#include <fmt/format.h>

#include "idioma/idioma.hpp"
#include "movil/servidor.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/respuesta_bloqueante.hpp"
#include "nucleo/tareas.hpp"
#include "puente/despachador.hpp"
#include "tvvyr/red.hpp"
#include "tvvyr/web/qr.hpp"

namespace movil {
namespace {

using namespace std::chrono_literals;
using nucleo::Resultado;

template <class D>
std::int64_t segundos(D d) {
    return std::chrono::duration_cast<std::chrono::seconds>(d).count();
}

std::vector<std::uint32_t> direcciones(EstadoPagina& p) {
    const auto ahora = nucleo::reloj::monotono();
    {
        std::lock_guard g(p.cerrojo_direcciones);
        if (p.direcciones_recientes && segundos(ahora - p.direcciones_recientes->cuando) <= 4)
            return p.direcciones_recientes->ips;
    }
    // Asked outside the lock: the system's answer takes a route dump.
    auto ips = tvvyr::ips_locales();
    std::lock_guard g(p.cerrojo_direcciones);
    p.direcciones_recientes = EstadoPagina::Direcciones{ips, ahora};
    return ips;
}

std::vector<std::string> filas_qr(EstadoPagina& p, const std::string& texto) {
    {
        std::lock_guard g(p.cerrojo_qr);
        if (p.qr_reciente && p.qr_reciente->texto == texto) return p.qr_reciente->filas;
    }
    auto filas = tvvyr::web::codigo_qr(texto);
    std::lock_guard g(p.cerrojo_qr);
    p.qr_reciente = EstadoPagina::Qr{texto, filas};
    return filas;
}

// The server binds its port and stops its connections on the blocking pool, so the page's
// thread is never the one that waits; the wait itself is bounded.
Resultado<void> en_bloqueante(const char* nombre, std::function<Resultado<void>()> cuerpo) {
    const std::string interrumpida = idioma::traducir("La tarea se interrumpió");
    auto respuesta = nucleo::lanzar_con_respuesta<void>(nombre, std::move(cuerpo), interrumpida);
    if (respuesta.wait_for(20s) != std::future_status::ready) return nucleo::fallo(interrumpida);
    return respuesta.get();
}

template <class F>
void guardar_campo(Estado& e, F cambio) {
    auto& a = e.vinculo.ajustes;
    std::lock_guard g(a.cerrojo_moviles);
    Ajustes ajustes = leer_ajustes(a);
    cambio(ajustes);
    guardar_ajustes(a, ajustes);
}

}  // namespace

void to_json(Json& j, const MovilPagina& m) {
    j = Json::object();
    j["id"] = m.id;
    j["nombre"] = m.nombre;
    j["desde"] = m.desde;
    j["conectado"] = m.conectado;
    j["app"] = m.app;
}

void to_json(Json& j, const EstadoMovil& e) {
    auto opcional = [](const std::optional<std::string>& t) { return t ? Json(*t) : Json(nullptr); };
    j = Json::object();
    j["encendido"] = e.encendido;
    j["raton"] = e.raton;
    j["vibracion"] = e.vibracion;
    j["mando"] = e.mando;
    j["vigem"] = e.vigem;
    j["tienda"] = e.tienda;
    j["jugando"] = e.jugando;
    j["direccion"] = e.direccion;
    j["otras"] = e.otras;
    j["qr"] = e.qr;
    j["caduca"] = e.caduca;
    j["qr_app"] = e.qr_app;
    j["aviso"] = opcional(e.aviso);
    j["vinculado"] = opcional(e.vinculado);
    j["moviles"] = e.moviles;
    j["error"] = opcional(e.error);
}

EstadoMovil estado_pagina(Estado& e, bool tienda) {
    EstadoMovil r;
    const Ajustes ajustes = leer_ajustes(e.vinculo.ajustes);
    const auto puerto_web = puerto(e);

    const auto ahora = nucleo::reloj::ahora();
    {
        std::lock_guard g(e.cerrojo_vistos);
        for (const auto& m : ajustes.moviles) {
            auto it = e.vistos.find(m.id);
            const bool conectado = it != e.vistos.end() && segundos(ahora - it->second) < 10;
            r.moviles.push_back(MovilPagina{m.id, m.nombre, m.desde, conectado, m.app});
        }
    }
    {
        std::lock_guard g(e.vinculo.cerrojo_aviso);
        if (e.vinculo.ultima_vinculacion && segundos(ahora - e.vinculo.ultima_vinculacion->cuando) <= 19)
            r.vinculado = e.vinculo.ultima_vinculacion->nombre;
        if (e.vinculo.aviso) r.aviso = idioma::motivo(*e.vinculo.aviso);
    }
    r.raton = ajustes.raton;
    r.tienda = tienda;
    if (!puerto_web) return r;

    const auto ips = direcciones(e.pagina);
    r.encendido = true;
    r.vibracion = !ajustes.sin_vibracion;
    r.mando = mando::activo(e);
    r.vigem = mando::hay_bus();
    r.jugando = e.mandos_en_uso.load() > 0;
    for (std::size_t i = 0; i < ips.size(); ++i) {
        std::string d = fmt::format("http://{}:{}", tvvyr::texto_ipv4(ips[i]), *puerto_web);
        if (i == 0)
            r.direccion = std::move(d);
        else
            r.otras.push_back(std::move(d));
    }
    if (ips.empty()) r.error = idioma::traducir("El PC no está conectado a la red de casa (ni por cable ni por wifi).");

    std::optional<Pendiente> oferta;
    {
        std::lock_guard g(e.vinculo.cerrojo_pendiente);
        oferta = e.vinculo.pendiente;
    }
    if (oferta && !oferta->codigo.empty() && !r.direccion.empty()) {
        const auto edad = nucleo::reloj::monotono() - oferta->creado;
        const auto vida = std::chrono::seconds{kVidaCodigoSegundos};
        if (edad <= vida) {
            const std::string texto = r.direccion + "/#" + (oferta->app ? "v" : "n") + "=" + oferta->codigo;
            r.qr = filas_qr(e.pagina, texto);
            r.caduca = static_cast<std::uint64_t>(segundos(vida - edad));
            r.qr_app = oferta->app;
        }
    }
    return r;
}

void iniciar(Estado& e) {
    const Ajustes a = leer_ajustes(e.vinculo.ajustes);
    e.pagina.raton_activo = a.raton;
    if (!a.encendido) return;
    if (auto r = arrancar_web(e); !r) nucleo::diag("remotevyr", "{}", r.mensaje());
}

void registrar_comandos(puente::Despachador& d, std::shared_ptr<Estado> e, bool tienda) {
    e->opciones.tienda = tienda;
    auto estado = [e, tienda]() -> Resultado<Json> { return Json(estado_pagina(*e, tienda)); };

    d.asincrono("movil_estado", [estado](puente::Llamada&) { return estado(); });

    d.sincrono("movil_encender", [e, estado, tienda](puente::Llamada& ll) -> Resultado<Json> {
        auto si = ll.argumento<bool>("si");
        if (!si) return si.error();
        auto r = en_bloqueante("movil_encender", [e, on = *si]() -> Resultado<void> {
            if (!on) {
                parar_servidor(*e);
                return nucleo::hecho();
            }
            return arrancar_web(*e);
        });
        if (!r) return r.error();
        // Once serving, the firewall is made to let the home network in (the system may ask the
        // user); the Store's package is let in by its own declaration.
        if (*si && !tienda)
            nucleo::lanzar_bloqueante("movil_cortafuegos", [aberturas = e->aberturas] { tvvyr::comprobar_cortafuegos(aberturas); });
        guardar_campo(*e, [on = *si](Ajustes& a) { a.encendido = on; });
        return estado();
    });

    d.sincrono("movil_raton", [e, estado](puente::Llamada& ll) -> Resultado<Json> {
        auto si = ll.argumento<bool>("si");
        if (!si) return si.error();
        guardar_campo(*e, [on = *si](Ajustes& a) { a.raton = on; });
        e->pagina.raton_activo = *si;
        return estado();
    });

    d.sincrono("movil_mando", [e, estado](puente::Llamada& ll) -> Resultado<Json> {
        auto si = ll.argumento<bool>("si");
        if (!si) return si.error();
        if (!*si) {
            mando::parar(*e);
        } else if (auto p = puerto(*e)) {
            // The switch stays as it was when the channel cannot open.
            if (auto r = mando::arrancar(*e, *p); !r) return r.error();
        }
        guardar_campo(*e, [on = *si](Ajustes& a) { a.mando = on; });
        return estado();
    });

    // Linux has no driver to put in place: the pad only needs the input device to be writable.
    d.asincrono("movil_vigem_instalar", [estado](puente::Llamada&) -> Resultado<Json> {
        if (mando::hay_bus()) return estado();
        return nucleo::fallo(idioma::traducir(instalar::kSinInstalar));
    });

    d.sincrono("movil_vibracion", [e, estado](puente::Llamada& ll) -> Resultado<Json> {
        auto si = ll.argumento<bool>("si");
        if (!si) return si.error();
        e->pagina.vibracion_activa = *si;
        guardar_campo(*e, [on = *si](Ajustes& a) { a.sin_vibracion = !on; });
        return estado();
    });

    d.sincrono("movil_vincular", [e, estado](puente::Llamada& ll) -> Resultado<Json> {
        auto tipo = ll.argumento<std::string>("tipo");
        if (!tipo) return tipo.error();
        if (!puerto(*e)) {
            auto r = en_bloqueante("movil_vincular", [e]() { return arrancar_web(*e); });
            if (!r) return r.error();
        }
        nuevo_codigo(e->vinculo, *tipo == "app");
        return estado();
    });

    d.sincrono("movil_quitar", [e, estado](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        {
            auto& a = e->vinculo.ajustes;
            std::lock_guard g(a.cerrojo_moviles);
            Ajustes ajustes = leer_ajustes(a);
            std::erase_if(ajustes.moviles, [&](const Movil& m) { return m.id == *id; });
            // Written even when nothing matched; the write also forgets the cached keys, so the
            // removed phone's next request is refused.
            guardar_ajustes(a, ajustes);
            a.version_moviles.fetch_add(1);
        }
        {
            std::lock_guard g(e->cerrojo_vistos);
            e->vistos.erase(*id);
        }
        return estado();
    });

    d.sincrono("movil_renombrar", [e, estado](puente::Llamada& ll) -> Resultado<Json> {
        auto id = ll.argumento<std::string>("id");
        if (!id) return id.error();
        auto nombre = ll.argumento<std::string>("nombre");
        if (!nombre) return nombre.error();
        {
            auto& a = e->vinculo.ajustes;
            std::lock_guard g(a.cerrojo_moviles);
            Ajustes ajustes = leer_ajustes(a);
            auto it = std::find_if(ajustes.moviles.begin(), ajustes.moviles.end(), [&](const Movil& m) { return m.id == *id; });
            if (it != ajustes.moviles.end()) {
                it->nombre = limpiar_nombre(*nombre);
                guardar_ajustes(a, ajustes);
            }
        }
        return estado();
    });
}

}  // namespace movil
