#pragma once
// Named local pipes of other programs on this user's session (the Discord client's
// "discord-ipc-0"): a two-way byte stream, each read and write bounded by a time-out, so a peer
// that stops answering ends the call rather than the caller. On this host: the Unix socket of that
// name under XDG_RUNTIME_DIR, else under TMPDIR, TMP, TEMP or /tmp.
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace plataforma {

class Tuberia {
public:
    virtual ~Tuberia() = default;
    // Writes everything; false on failure or time-out.
    virtual bool escribir(std::string_view datos) = 0;
    // Bytes read, 0 at the end, nothing on a failure or time-out.
    virtual std::optional<std::size_t> leer(char* destino, std::size_t largo) = 0;
};

// Nothing when no program serves that name.
std::unique_ptr<Tuberia> conectar_tuberia(std::string_view nombre);

}  // namespace plataforma
