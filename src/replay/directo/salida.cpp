#include "replay/directo/salida.hpp"

#include <deque>
#include <optional>
#include <system_error>
#include <utility>

#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "replay/estado.hpp"

namespace replay::directo {

namespace {

using std::chrono::milliseconds;
using Instante = nucleo::reloj::Mono::time_point;

std::shared_ptr<SalidaDirecto> buscar_salida(Grabador& g, const std::string& plataforma, std::uint64_t id) {
    auto s = g.salidas_directo.bloquear();
    if (s.envenenado()) return nullptr;
    for (const auto& x : *s)
        if (x->plataforma == plataforma && x->id == id) return x;
    return nullptr;
}

template <class F>
void cambiar(EntradaPublicador& p, F&& f) {
    {
        auto l = p.estado->bloquear();
        f(*l);
    }
    avisar_interfaz();
}

std::int64_t en_ms(nucleo::reloj::Mono::duration d) {
    return std::chrono::duration_cast<milliseconds>(d).count();
}

// Holds each packet for the delay and hands it to a publisher of its own once due. A stop asked
// for keeps it going until what it holds has gone out (at most the delay and a minute more);
// leaving the registry drops what it holds at once.
void relevar(Grabador& g, EntradaSalida e) {
    auto& p = e.publicador;
    const auto canal = p.canal;
    const auto retraso = std::chrono::duration_cast<nucleo::reloj::Mono::duration>(e.retraso);
    const auto inicio = nucleo::reloj::monotono();
    cambiar(p, [&](EstadoDestino& s) {
        s.fase = "retraso";
        s.empieza = ahora_ms() + std::chrono::duration_cast<milliseconds>(e.retraso).count();
    });

    std::deque<std::pair<Instante, MensajeDirecto>> cola;
    std::shared_ptr<CanalDirecto> envio;
    nucleo::Hilo publicador;
    std::optional<Instante> parada;
    std::optional<nucleo::Fallo> error;  // the system's own words
    while (salida_presente(g, p.plataforma, p.id)) {
        bool recibido = false;
        if (auto m = canal->recibir(milliseconds(20))) {
            recibido = true;
            cola.emplace_back(nucleo::reloj::monotono() + retraso, std::move(*m));
            // While nothing has gone out yet, the page's queue figure is what the delay holds,
            // in the publisher's own reckoning of packets a second.
            if (!envio && cola.size() % 50 == 0)
                cambiar(p, [&](EstadoDestino& st) { st.cola = static_cast<double>(cola.size()) / 107.0; });
        } else if (canal->agotado()) {
            break;
        }
        const auto ahora = nucleo::reloj::monotono();
        if (!parada) {
            const auto s = buscar_salida(g, p.plataforma, p.id);
            if (s && s->terminada->load()) {
                parada = ahora;
                const auto resta = cola.empty() ? 0 : std::max<std::int64_t>(en_ms(cola.back().first - ahora), 0);
                cambiar(p, [&](EstadoDestino& st) { st.acaba = ahora_ms() + resta; });
            }
        }
        if (parada) {
            const bool falta = recibido || !cola.empty() || (envio && envio->pendientes() != 0);
            if (!falta || ahora - *parada > retraso + std::chrono::seconds(60)) {
                // The publisher's last packets are still on their way out.
                nucleo::reloj::dormir(milliseconds(800));
                break;
            }
        }
        if (!envio) {
            if (ahora < inicio + retraso) continue;
            envio = std::make_shared<CanalDirecto>(capacidad_canal_salida);
            auto entrada = p;
            entrada.canal = envio;
            entrada.retrasada = true;
            try {
                publicador = nucleo::Hilo("replayvyr-directo-" + p.plataforma + "-envio",
                                          [&g, entrada](std::stop_token) { publicar(g, entrada); });
            } catch (const std::system_error& x) {
                error = nucleo::fallo(x.what());
                break;
            }
            marcar_conectando(g, p.plataforma, p.id);
        }
        while (!cola.empty() && cola.front().first <= ahora) {
            if (!envio->intentar_enviar(cola.front().second)) break;  // full: the rest waits, nothing is dropped
            cola.pop_front();
        }
    }
    cola.clear();
    if (envio) envio->cerrar();
    // A sending thread that could not start leaves the registry with its reason, not silently.
    quitar_salida(g, p.plataforma, p.id, error);
    publicador = {};
    canal->cerrar();
}

}  // namespace

std::shared_ptr<nucleo::Cerrojo<EstadoDestino>> estado_de(Grabador& g, const std::string& plataforma, std::uint64_t id) {
    auto l = g.destinos_directo.bloquear();
    if (l.envenenado()) return nullptr;
    for (const auto& d : *l) {
        auto e = d->bloquear();
        if (e->plataforma == plataforma && e->salida == id) return d;
    }
    return nullptr;
}

void marcar_conectando(Grabador& g, const std::string& plataforma, std::uint64_t id) {
    if (auto d = estado_de(g, plataforma, id)) {
        auto e = d->bloquear();
        e->fase = "conectando";
    }
    avisar_interfaz();
}

void hilo_salida(Grabador& g, EntradaSalida e) {
    if (e.retraso <= std::chrono::nanoseconds(0)) {
        publicar(g, std::move(e.publicador));
        return;
    }
    relevar(g, std::move(e));
}

}  // namespace replay::directo
