#pragma once
// The Kick and Twitch sign-ins as the recorder's state keeps them: each application signs in on
// its own, and the threads a sign-in starts are joined when that state ends.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/reloj.hpp"
#include "nucleo/resultado.hpp"
#include "nucleo/tareas.hpp"

namespace replay::kick {

// One application's Kick sign-in, kept in its recorder state. Each part has its own lock, taken alone.
struct Sesion {
    // Moved by every start, sign-out and cancel: a listener acts only while it holds the value.
    std::atomic<std::uint64_t> intento{0};
    std::mutex m_pendiente;
    std::optional<std::string> enlace;
    nucleo::reloj::Mono::time_point caduca{};
    std::mutex m_texto;
    nucleo::Fallo texto;  // kept with its template: said in the language of each reading
    std::mutex m_clave;
    std::optional<nucleo::reloj::Mono::time_point> ultima_clave;
    // Held for a whole refresh, and by whatever else writes or deletes the account, so that a
    // refresh never writes a pair back over a sign-out or another sign-in.
    std::mutex refresco;
    std::mutex m_hilos;
    std::vector<nucleo::Hilo> hilos;  // the listeners and key fetches; joined when the state ends
};

}  // namespace replay::kick

namespace replay::twitch {

struct Pendiente {
    std::string codigo;  // the code the user types on Twitch's site
    std::string enlace;
    nucleo::reloj::Mono::time_point caduca{};
};

// One application's Twitch sign-in, kept in its recorder state. Each part has its own lock, taken alone.
struct Sesion {
    // Moved by every start, sign-out and cancel: a poll acts only while it holds the value.
    std::atomic<std::uint64_t> generacion{0};
    std::mutex m_pendiente;
    std::optional<Pendiente> pendiente;
    std::mutex m_error;
    nucleo::Fallo error;  // kept with its template: said in the language of each reading
    std::mutex m_sesion;
    std::optional<nucleo::reloj::Mono::time_point> ultima_sesion;
    // Held for a whole refresh, and by whatever else writes or deletes the account, so that a
    // refresh never writes a pair back over a sign-out or another sign-in.
    std::mutex refresco;
    std::mutex m_hilos;
    std::vector<nucleo::Hilo> hilos;  // polls and session fetches; joined when the state ends
};

}  // namespace replay::twitch
