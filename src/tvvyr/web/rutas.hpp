#pragma once
// The routes under the access code that carry the picture and sound to a TV: the player's state,
// the init segments, fragments one at a time or as one endless answer, a plain progressive MP4,
// HLS for casting, the file of file mode with byte ranges, and the remote's small routes.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tvvyr/web/servidor.hpp"

namespace tvvyr::web {

// The most one answer of fragments carries.
inline constexpr std::size_t kMaximoRespuesta = 4u << 20;
// The pieces a file goes out in: between two, the server looks whether to go on.
inline constexpr std::size_t kPiezaArchivo = 256u << 10;

// One request under the code on an open connection.
struct Peticion {
    int fd = -1;
    std::string ip;
    Compartido& c;
    std::string objetivo;       // path and query as they came
    std::optional<std::string> rango;  // the Range header
    bool head = false;
    bool mantener = false;  // the request and the route allow keeping the connection
    bool fallida = false;   // a write failed: the connection ends

    void escribir(std::string_view s);
};

// Serves the player page or a stream route; true when the connection stays open.
bool servir_del_codigo(Peticion& p, bool reproductor);

struct Recogida {
    enum Tipo { trozos, ido, nada } tipo = nada;
    std::vector<Bytes> piezas;  // shared with the store: sent without copying
    std::size_t bytes = 0;
};
// The fragments of queue `cola` from number `n` on, waiting up to `espera` for the first of them.
Recogida trozos_desde(Compartido& c, int cola, std::uint64_t n, std::chrono::milliseconds espera,
                      std::chrono::milliseconds edad_maxima, bool contar_tardes);
// The newest key fragment a player can start from: none when it is not the newest and older than 3 s.
std::optional<std::uint64_t> ultimo(Compartido& c, int cola);
// Asks the encoder for a keyframe when the newest ones are stale, waiting a moment for it.
void pedir_clave(Compartido& c);

// The state the player page asks for, in its fixed member order.
std::string info(Compartido& c);
// The media playlist of the complete segments in the A/V queue; nothing with fewer than two keys.
struct ListaHls {
    std::string texto;
    std::size_t segmentos = 0;
};
std::optional<ListaHls> lista_medios(Compartido& c);

struct Rango {
    std::uint64_t inicio = 0, fin = 0;
    bool parcial = false;
};
// What a Range value asks of a file of `tamano` bytes; nothing when it cannot be served (416).
std::optional<Rango> leer_rango(const std::optional<std::string>& valor, std::uint64_t tamano);
std::string tipo_de_archivo(const std::filesystem::path& ruta);

// The two pages a TV opens at /{code}.
std::string pagina_tv();
std::string pagina_archivo();

}  // namespace tvvyr::web
