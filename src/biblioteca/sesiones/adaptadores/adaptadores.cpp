/*
 * Answers other areas' questions about running games, their processes and executables from the
 * shared session state, the library map and the play-time record. Each call reads the current
 * state under its lock or through the state's own methods and returns copies, so callers hold no
 * lock afterwards.
 */
#include "biblioteca/sesiones/adaptadores/adaptadores.hpp"

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "biblioteca/sesiones/estado.hpp"
#include "nucleo/reloj.hpp"

namespace sesiones::adaptadores {


std::optional<std::vector<plataforma::Proceso>> ProcesosDeSesiones::procesos_recientes() { return procesos_recientes(15); }

std::optional<std::vector<plataforma::Proceso>> ProcesosDeSesiones::procesos_recientes(std::uint64_t edad) {
    const auto ahora = nucleo::reloj::segundos_utc();
    // A clock before 1970 counts as 0; converting -1 to unsigned would give a huge time instead.
    auto vistos = s_->vistos_recientes(ahora < 0 ? 0 : static_cast<std::uint64_t>(ahora), edad);
    if (!vistos) return std::nullopt;
    return vistos->procesos;
}

bool ProcesosDeSesiones::esperar_nuevos(std::stop_token parada, std::chrono::milliseconds limite) {
    return s_->procesos_nuevos.esperar(std::move(parada), limite);
}

std::optional<discord::Jugando> PartidasParaPresencia::jugando() {
    discord::Jugando j;
    {
        // This lock ends with the block, before the starts are locked, so the two are not held
        // together.
        auto g = s_->juegos_en_marcha.bloquear();
        if (g.envenenado()) return std::nullopt;
        j.ids = *g;
    }
    // Taken apart from the list, as each is published on its own.
    if (auto g = s_->inicios_en_curso.bloquear(); !g.envenenado())
        for (const auto& id : j.ids)
            if (auto it = g->find(id); it != g->end()) j.inicios.emplace(id, it->second);
    // A game without a recorded start is still listed in ids; a poisoned start map only leaves
    // inicios empty.
    return j;
}

std::optional<std::string> PartidasParaPresencia::nombre_juego(const std::string& id) {
    auto g = b_->mapa().bloquear();
    if (g.envenenado()) return std::nullopt;
    auto it = g->find(id);
    if (it == g->end()) return std::nullopt;
    return it->second.nombre;
}

std::vector<std::string> IdsEnMarcha::juegos_en_marcha() { return s_->en_marcha(); }

std::vector<std::string> IdsEnMarcha::juegos_abiertos() { return s_->en_marcha(); }

std::vector<std::string> ExesDeSesiones::exes_de_juego(const biblioteca::Juego& j) {
    std::vector<std::string> r;
    {
        auto g = s_->exes_de_cerrados.bloquear();
        if (auto it = g->find(j.id); it != g->end()) r = it->second;
    }
    // An empty list for a closed session counts as none, so the play-time record is asked next.
    if (!r.empty()) return r;
    auto g = h_->mapa.bloquear();
    if (auto it = g->find(j.id); it != g->end()) r = it->second.exes;
    return r;
}

}  // namespace sesiones::adaptadores
