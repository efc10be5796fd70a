/*
 * Applies stored priority and processor settings to the processes of running games, in passes five
 * seconds apart. A pass turns the games into targets, matches the processes of the watcher's
 * snapshot to games by their path, and sets each process that has not been handled yet. Handled
 * processes are remembered in Estado; the launch-option commands make a later pass act again by
 * removing those entries or queuing a game for a reset.
 */
#include "biblioteca/sesiones/prioridad.hpp"

#include <algorithm>
#include <chrono>
#include <map>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "biblioteca/opciones_lanzar.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/equipo.hpp"
#include "tiendas/exe_principal.hpp"

namespace sesiones {

horas::Carpetas carpetas_de(biblioteca::Biblioteca& b);  // vigilante.cpp

std::uint32_t procesadores() {
    auto n = plataforma::equipo()->hilos_logicos();
    // The upper limit matches the 64 bits of the affinity mask.
    return std::clamp<std::uint32_t>(n, 1, 64);
}

// An empty or unknown name gives nothing, and the process then keeps the priority it has.
std::optional<plataforma::Prioridad> prioridad_de_nombre(const std::string& n) {
    using P = plataforma::Prioridad;
    if (n == "alta") return P::alta;
    if (n == "sobre_normal") return P::sobre_normal;
    if (n == "normal") return P::normal;
    if (n == "bajo_normal") return P::bajo_normal;
    if (n == "baja") return P::baja;
    return std::nullopt;
}

// Example: {0, 2, 70} gives 1 + 4 = 5. Processor 70 is dropped, since shifting a 64-bit value by
// 64 or more is undefined. An empty list gives 0, which aplicar_a_proceso takes as leaving the
// affinity alone.
std::uint64_t mascara(const std::vector<std::uint32_t>& hilos) {
    std::uint64_t m = 0;
    for (auto h : hilos)
        if (h < 64) m |= std::uint64_t{1} << h;
    return m;
}

std::optional<Objetivo> objetivo_de_juego(const std::vector<std::string>& restablecer,
                                          const std::map<std::string, opciones_lanzar::Cpu>& cpu,
                                          const std::string& id, std::uint32_t n) {
    // A reset wins over stored settings. With n = 4 it yields "normal" and threads 0 to 3, so mask
    // 15.
    if (std::find(restablecer.begin(), restablecer.end(), id) != restablecer.end()) {
        Objetivo o{id, "normal", {}};
        for (std::uint32_t i = 0; i < n; ++i) o.hilos.push_back(i);
        return o;
    }
    auto it = cpu.find(id);
    if (it == cpu.end() || (it->second.prioridad.empty() && it->second.hilos.empty())) return std::nullopt;
    return Objetivo{id, it->second.prioridad, it->second.hilos};
}

void aplicar_a_proceso(plataforma::Procesos& procesos, plataforma::Pid pid, const Objetivo& o) {
    // A process that ended or refuses keeps the system's choice; the next start tries again.
    if (auto p = prioridad_de_nombre(o.prioridad)) (void)procesos.fijar_prioridad(pid, *p);
    if (auto m = mascara(o.hilos)) (void)procesos.fijar_afinidad(pid, m);
}

void pasada_prioridad(const VecinosPrioridad& v) {
    Estado& e = *v.estado;
    const Lista juegos = *e.juegos_para_prioridad.bloquear();
    // This lock is held until the pass ends, so a command that removes entries waits for it. The
    // reset queue is locked inside it; code that holds the queue must not wait for this list.
    auto ajustados = e.procesos_ajustados.bloquear();
    std::erase_if(*ajustados, [&](const Estado::Ajustado& a) {
        return std::find(juegos.begin(), juegos.end(), a.id) == juegos.end();
    });
    // The queue is emptied before the early returns, so a reset for a game that is not running is
    // discarded instead of waiting for its next start.
    const Lista restablecer = std::exchange(*e.juegos_a_restablecer.bloquear(), {});
    if (juegos.empty()) return;

    const auto cpu = v.cpu->leer_cpu();
    const auto n = procesadores();
    std::vector<Objetivo> objetivos;
    for (const auto& id : juegos)
        if (auto o = objetivo_de_juego(restablecer, cpu, id, n)) objetivos.push_back(std::move(*o));
    if (objetivos.empty()) return;

    auto ahora = nucleo::reloj::segundos_utc();
    // Without a snapshot younger than 30 seconds nothing is set, because its pids may by now
    // belong to other processes.
    auto vistos = e.vistos_recientes(ahora < 0 ? 0 : static_cast<std::uint64_t>(ahora), 30);
    if (!vistos) return;
    const horas::Carpetas carpetas = carpetas_de(*v.biblioteca);
    auto& procesos = v.procesos;
    for (const auto& p : vistos->procesos) {
        if (!p.ruta) continue;
        const std::string ruta = p.ruta->string();
        if (tiendas::es_proceso_de_servicio(ruta)) continue;
        auto id = horas::id_de_ruta(ruta, carpetas);
        if (!id) continue;
        auto o = std::find_if(objetivos.begin(), objetivos.end(), [&](const Objetivo& x) { return x.id == *id; });
        if (o == objetivos.end()) continue;
        Estado::Ajustado par{*id, {p.pid, p.inicio}};
        // A reset leaves no entry behind, so the next pass can apply what is still stored.
        // Example: with the priority cleared but threads {0,1} kept, this pass gives normal
        // priority and every processor, and the next one sets mask 3.
        if (std::find(restablecer.begin(), restablecer.end(), *id) != restablecer.end()) {
            aplicar_a_proceso(*procesos, p.pid, *o);
            continue;
        }
        // A pid recycled by another process of the same game has another start time: a new pair.
        if (std::find(ajustados->begin(), ajustados->end(), par) != ajustados->end()) continue;
        aplicar_a_proceso(*procesos, p.pid, *o);
        ajustados->push_back(std::move(par));
    }
}

std::map<std::string, opciones_lanzar::Cpu> CpuGuardada::leer_cpu() { return opciones_lanzar::leer(datos_).cpu; }

void vigilar_prioridad(std::stop_token parada, const VecinosPrioridad& v) {
    using namespace std::chrono_literals;
    while (!parada.stop_requested()) {
        pasada_prioridad(v);
        if (!nucleo::reloj::esperar(parada, 5s)) return;
    }
}

}  // namespace sesiones
