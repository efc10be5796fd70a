#pragma once
// The live chat's and the stream alerts' connections as the recorder's state keeps them: the
// messages for the chat box, each connection's status and the connections running.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/resultado.hpp"

namespace replay::chat {

struct MensajeChat {
    std::string plataforma;  // "twitch" or "kick"
    std::string autor;       // at most 40 characters
    std::string color;       // as the platform gives it; empty when none
    std::string texto;       // at most 300 characters, no control characters
    nucleo::reloj::Mono::time_point instante{};
    bool operator==(const MensajeChat&) const = default;
};

struct EstadoChat {
    std::string plataforma;
    std::string canal;
    // What ended the last attempt, with its template: the page hears it in the language of the
    // moment it asks, so a switch of language redraws it.
    std::optional<nucleo::Fallo> error;
    bool conectado = false;  // the platform confirmed the join
    bool operator==(const EstadoChat&) const = default;
};

using Par = std::pair<std::string, std::string>;  // platform, channel

// The live chat's state: the messages kept for the chat box (`cambios` moves with every change),
// each wanted connection's status, and the connections running.
struct PiezasChat {
    nucleo::Cerrojo<std::deque<MensajeChat>> mensajes;
    std::atomic<std::uint64_t> cambios{0};
    nucleo::Cerrojo<std::vector<EstadoChat>> estados;
    std::mutex m_en_marcha;
    std::vector<Par> en_marcha;
};

}  // namespace replay::chat

namespace replay::alertas {

struct EstadoAlertas {
    std::string plataforma;
    bool conectado = false;
    // What ended the last attempt, with its template, said in the language of each reading.
    std::optional<nucleo::Fallo> error;
    bool operator==(const EstadoAlertas&) const = default;
};

// The alert connections' state: each platform's status and the ones running.
struct PiezasAlertas {
    nucleo::Cerrojo<std::vector<EstadoAlertas>> estados;
    std::mutex m_en_marcha;
    std::vector<std::string> en_marcha;
};

}  // namespace replay::alertas
