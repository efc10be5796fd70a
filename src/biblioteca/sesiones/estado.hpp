#pragma once
// What the game-session watcher publishes to the rest of the application, one lock per value,
// and the potato-mode flags the reactions to a game read and set. Owned by the application object.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <stop_token>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/reloj.hpp"
#include "plataforma/procesos.hpp"

namespace sesiones {

// The process list of one pass, shared read-only.
struct Vistos {
    std::vector<plataforma::Proceso> procesos;
    std::uint64_t cuando = 0;  // Unix seconds
};

using Lista = std::vector<std::string>;
using Inicios = std::map<std::string, std::uint64_t>;

struct Estado {
    nucleo::Cerrojo<Lista> juegos_en_marcha;
    nucleo::Cerrojo<Lista> juegos_para_prioridad;
    nucleo::Cerrojo<Inicios> inicios_en_curso;
    nucleo::Cerrojo<std::shared_ptr<const Vistos>> procesos_vistos;
    // Woken by a pass whose list holds a process the previous pass's did not: the one thread that
    // learns from new programs (the emulator front end's) sleeps on it.
    nucleo::reloj::Despertador procesos_nuevos;
    nucleo::Cerrojo<std::optional<std::set<std::string>>> abiertos_al_arrancar;
    nucleo::Cerrojo<std::map<std::string, std::vector<std::string>>> exes_de_cerrados;
    nucleo::Cerrojo<Inicios> inicios_traspasados;
    nucleo::Cerrojo<std::optional<std::uint64_t>> inicio_partida;
    // The last session shorter than a minute, until a page takes it to tell the player: the
    // window may be closed for the game when it ends.
    nucleo::Cerrojo<std::optional<std::pair<std::string, std::uint64_t>>> corta_sin_decir;

    // Potato mode, as the reactions see it.
    std::atomic<bool> en_potato_plus{false};
    std::atomic<bool> en_potato{false};
    std::atomic<bool> potato_por_juego{false};
    std::atomic<bool> volver_a_normal{false};
    std::atomic<bool> ventana_visible_al_jugar{false};
    nucleo::Cerrojo<std::string> modo_de_vuelta;
    nucleo::Cerrojo<std::optional<std::uint64_t>> hora_de_vuelta;  // Unix milliseconds

    // The priority thread's shared lists (the launch-options commands change them too).
    struct Ajustado {
        std::string id;
        plataforma::Identidad proceso;
        bool operator==(const Ajustado&) const = default;
    };
    nucleo::Cerrojo<std::vector<Ajustado>> procesos_ajustados;
    nucleo::Cerrojo<Lista> juegos_a_restablecer;

    // Threads of the reactions that could not be created, started again on the next pass.
    using Cuerpo = std::function<void(std::stop_token)>;
    nucleo::Cerrojo<std::vector<std::pair<std::string, Cuerpo>>> hilos_pendientes;

    // The snapshot when it is younger than `edad` seconds.
    std::shared_ptr<const Vistos> vistos_recientes(std::uint64_t ahora, std::uint64_t edad);
    Lista en_marcha();
};

// The logical processors the CPU settings count with: the machine's, 1 at least, 64 at most.
std::uint32_t procesadores();

}  // namespace sesiones
