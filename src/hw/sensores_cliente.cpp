#include <algorithm>
#include <atomic>
#include <chrono>

#include "hw/sensores.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/servicios.hpp"

namespace sensores {

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kEntreArranques = 5;  // seconds
constexpr int kIntentosTrasArrancar = 30;
constexpr std::size_t kBloque = 8192;

// Reached through the running application's lookup, not the hardware state: it limits starting
// the machine's one sensor service, which no application owns, and the socket's many callers
// (deep in the benchmarks and the sampler) carry no state of their own.
struct UltimoArranque {
    std::atomic<std::int64_t> segundos{0};
};

// The server must be the unit's own main process: anyone may create a socket at a path the
// service left free, and what is sent (process lists) and read back must not go to an impostor.
bool es_el_servicio(const plataforma::ConexionLocal& c, const Destino& d) {
    auto pid = plataforma::gestor_servicios()->pid_principal(d.unidad);
    return pid && *pid == c.pid_servidor();
}

std::optional<plataforma::ConexionLocal> abrir(const Destino& d) {
    auto intento = plataforma::conectar_local(d.socket);
    if (intento.conexion) return std::move(intento.conexion);
    if (intento.ocupado) {
        // Every slot of the service is taken: one more try once a caller had time to finish.
        nucleo::reloj::dormir(300ms);
        intento = plataforma::conectar_local(d.socket);
        if (intento.conexion) return std::move(intento.conexion);
    }
    // Started on demand, at most once every 5 s: the manager is not asked again while a service
    // that will not start keeps every caller waiting.
    auto& ultimo = nucleo::contexto().pieza<UltimoArranque>().segundos;  // the machine's service (see UltimoArranque)
    const std::int64_t ahora = nucleo::reloj::segundos_utc();
    const std::int64_t antes = ultimo.load();
    // A clock that went back counts as no time passed.
    if (ahora < antes + kEntreArranques) return std::nullopt;
    ultimo.store(ahora);
    if (!plataforma::gestor_servicios()->arrancar(d.unidad)) return std::nullopt;
    for (int i = 0; i < kIntentosTrasArrancar; ++i) {
        nucleo::reloj::dormir(100ms);
        auto otra = plataforma::conectar_local(d.socket);
        if (otra.conexion) return std::move(otra.conexion);
    }
    return std::nullopt;
}

template <class T>
std::optional<T> tipada(std::string_view peticion, nucleo::Resultado<T> (*lector)(std::string_view)) {
    auto r = pedir(peticion);
    // A reply cut at the limit is no reply, even where the cut happens to fall between values.
    if (!r || r->size() > kMaximoRespuesta) return std::nullopt;
    auto v = lector(*r);
    if (!v) return std::nullopt;
    return std::move(*v);
}

std::string unidos(const std::vector<std::uint32_t>& procesos, std::size_t cuantos) {
    std::string t;
    for (const auto& x : textos_procesos(procesos, cuantos)) {
        if (!t.empty()) t += ',';
        t += x;
    }
    return t;
}

}  // namespace

Destino destino() {
    Destino d;
    auto entorno = plataforma::entorno();
    if (auto s = entorno->variable("KESTRUN_SENSORES_SOCKET"); s && !s->empty()) d.socket = *s;
    if (auto u = entorno->variable("KESTRUN_SENSORES_UNIDAD"); u && !u->empty()) d.unidad = *u;
    return d;
}

std::optional<std::string> pedir(std::string_view peticion) {
    const Destino d = destino();
    auto c = abrir(d);
    if (!c || !es_el_servicio(*c, d)) return std::nullopt;
    if (!c->escribir(peticion)) return std::nullopt;
    std::string respuesta;
    char bloque[kBloque];
    while (respuesta.size() <= kMaximoRespuesta) {
        auto n = c->leer(bloque, sizeof bloque);
        if (!n || *n == 0) break;
        respuesta.append(bloque, *n);
    }
    if (respuesta.empty()) return std::nullopt;
    return respuesta;
}

std::vector<std::string> textos_procesos(const std::vector<std::uint32_t>& procesos, std::size_t cuantos) {
    std::vector<std::string> r;
    for (std::size_t i = 0; i < procesos.size() && i < cuantos; ++i) r.push_back(std::to_string(procesos[i]));
    return r;
}

std::optional<Datos> leer() { return tipada<Datos>("leer", &leer_datos); }

std::optional<Red> red(const std::vector<std::uint32_t>& procesos) {
    return tipada<Red>("red " + unidos(procesos, 16), &leer_red);
}

std::optional<Ventiladores> ventiladores(bool poner, std::uint8_t porcentaje) {
    if (!poner) return tipada<Ventiladores>("ventiladores volver", &leer_ventiladores);
    return tipada<Ventiladores>("ventiladores poner " + std::to_string(porcentaje), &leer_ventiladores);
}

std::optional<Escrituras> empezar_escrituras(const std::vector<std::uint32_t>& procesos) {
    return tipada<Escrituras>("escrituras empezar " + unidos(procesos, 8), &leer_escrituras);
}

std::optional<Escrituras> terminar_escrituras() {
    return tipada<Escrituras>("escrituras terminar", &leer_escrituras);
}

}  // namespace sensores
