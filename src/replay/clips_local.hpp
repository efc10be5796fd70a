#pragma once
// Recorded clips over loopback HTTP. The web engine's media player fetches only HTTP(S) and blob
// addresses through its loader, so a <video> whose source is a custom scheme never plays: the
// "clips" content is also served on 127.0.0.1, on a free port, under a random token made for
// this run. Every request must carry the token as the first path segment; the rest of the path
// goes to the handler it is opened with (the "clips" scheme's), as a request of window "main".
//
//   auto s = clips_local::Servidor::abrir(manejador);
//   s->base();   // "http://127.0.0.1:41234/5f0c...e1": the page asks for base() + "/clip.mp4"
//
// Anything on this machine can connect, token or not, so the server holds its own (the loopback
// server's limits, plataforma/servidor_local.hpp), and file answers go a bounded piece at a time.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plataforma/servidor_local.hpp"
#include "puente/esquema.hpp"
#include "nucleo/resultado.hpp"

namespace replay::clips_local {

using Manejador = std::function<void(puente::Peticion, puente::Responder)>;

// The most a request head (request line and headers) may take; a longer one is refused.
inline constexpr std::size_t kMaxCabecera = 16 * 1024;
// The most connections held open at once: the media player uses a few.
inline constexpr std::size_t kMaxConexiones = 64;
// A connection that makes no progress for this long (no head yet, no answer, nothing taken by
// the reader) is closed. Measured on nucleo::reloj's monotonic clock.
inline constexpr std::chrono::seconds kInactividad{15};
// A file answer is read and written this much at a time.
inline constexpr std::size_t kTrozo = 256 * 1024;

// A request head as read from the socket.
using Cabecera = plataforma::servidor_local::Cabecera;
using plataforma::servidor_local::leer_cabecera;

// The scheme request a head stands for, when its path starts with "/<token>/" and it has no body;
// otherwise the status to answer (400, 404, 405).
struct Decision {
    std::optional<puente::Peticion> peticion;
    int estado = 0;
};
Decision decidir(const Cabecera& c, std::string_view token);

// The bytes of an answer; HEAD gets the headers alone. Always "Connection: close". A body that
// is a file part (RespuestaEsquema::tramo) is not included: the server streams it after these bytes.
std::string escribir_respuesta(const puente::RespuestaEsquema& r, bool solo_cabeceras);

class Servidor {
public:
    // Listens on 127.0.0.1 and a free port with a fresh token, answering through `manejador`.
    static nucleo::Resultado<std::unique_ptr<Servidor>> abrir(Manejador manejador);
    // Stops listening, closes every connection and joins its thread. Answers still being made
    // (by a handler on another thread) are dropped when they arrive.
    ~Servidor();
    Servidor(const Servidor&) = delete;
    Servidor& operator=(const Servidor&) = delete;

    std::uint16_t puerto() const;
    // "http://127.0.0.1:<port>": what the content-security policy names.
    std::string origen() const;
    // origen() + "/" + token, without a trailing slash.
    std::string base() const;

private:
    struct Estado;
    Servidor() = default;
    std::unique_ptr<Estado> e_;
};

}  // namespace replay::clips_local
