#pragma once
// The local Discord program's IPC socket, for tests: a Unix socket "discord-ipc-0" in a folder of
// the test's (its XDG_RUNTIME_DIR), one connection at a time. It answers a handshake with READY
// (or closes with 4000 for an id it refuses), every command with its nonce, and a ping first when
// asked; it records each frame it received. It can go away and come back, as Discord does.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "nucleo/json.hpp"

namespace apoyo {

class DiscordFalso {
public:
    struct Recibida {
        std::uint32_t op = 0;
        Json cuerpo;
    };
    // Listens in `carpeta` at once.
    explicit DiscordFalso(std::filesystem::path carpeta);
    ~DiscordFalso();
    DiscordFalso(const DiscordFalso&) = delete;
    DiscordFalso& operator=(const DiscordFalso&) = delete;

    // Every frame received, across connections, in order.
    std::vector<Recibida> recibidas() const;
    // The activities set, in order (null for a clear).
    std::vector<Json> actividades() const;
    std::size_t conexiones() const;
    // The connection open now is cut and nobody listens until volver.
    void irse();
    void volver();
    // Application ids refused at the handshake.
    void rechazar(std::string id);
    // Sends a ping before each answer.
    void con_ping(bool si);
    // Answers the next commands with a 70 KiB frame instead.
    void respuesta_enorme(bool si);

private:
    struct Impl;
    std::unique_ptr<Impl> i_;
};

}  // namespace apoyo
