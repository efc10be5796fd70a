#pragma once
// What the Twitch sign-in and Twitch's API calls share inside this area.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"

namespace replay::twitch {

inline constexpr const char* kSinAcceso = "Twitch no ha dado acceso.";

struct Pendiente {
    std::string codigo;  // the code the user types on Twitch's site
    std::string enlace;
    nucleo::reloj::Mono::time_point caduca{};
};

// The application's Twitch state. Each part has its own lock, taken alone.
struct Sesion {
    // Moved by every start, sign-out and cancel: a poll acts only while it holds the value.
    std::atomic<std::uint64_t> generacion{0};
    std::mutex m_pendiente;
    std::optional<Pendiente> pendiente;
    std::mutex m_error;
    std::string error;
    std::mutex m_sesion;
    std::optional<nucleo::reloj::Mono::time_point> ultima_sesion;
    // Held for a whole refresh, and by whatever else writes or deletes the account, so that a
    // refresh never writes a pair back over a sign-out or another sign-in.
    std::mutex refresco;
    std::mutex m_hilos;
    std::vector<nucleo::Hilo> hilos;  // polls and session fetches; joined when the application ends
};
Sesion& sesion();

// A text member of an object; "" for anything else.
std::string texto_de(const Json& j, const char* clave);

}  // namespace replay::twitch
