#pragma once
// The one HTTP client (libcurl underneath): timeouts, JSON bodies, and downloads that land in a
// ".tmp" file, are checked, and only then renamed into place. Redirects are followed by hand and
// never lead to loopback or private addresses (the first address may: tests use loopback fakes).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/json_fwd.hpp"
#include "nucleo/resultado.hpp"

namespace nucleo::http {

// The sentence of an answer that arrived cut short: the peer was reached, so it is not a
// connection failure, and a caller may say so in its own words.
inline constexpr const char* kIncompleta = "La respuesta del servidor llegó incompleta";

// A request body read piece by piece while it is sent, so a large file is never held whole.
// leer fills up to `n` bytes and gives how many it wrote (0 only at the end), or a failure.
class Lector {
public:
    virtual ~Lector() = default;
    virtual Resultado<std::size_t> leer(char* destino, std::size_t n) = 0;
};

// Where the body of a successful (2xx) answer goes instead of memory; false stops the transfer.
class Receptor {
public:
    virtual ~Receptor() = default;
    virtual bool recibir(std::string_view datos) = 0;
};

struct Peticion {
    std::string metodo = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> cabeceras;
    std::string cuerpo;
    // When set, the body comes from here instead of `cuerpo`: exactly `largo_lector` bytes, sent
    // as the Content-Length. A body that can be read only once is never sent again, so a redirect
    // answer is given back as it is.
    Lector* lector = nullptr;
    std::uint64_t largo_lector = 0;
    // When set, a 2xx answer's body goes here and Respuesta::cuerpo stays empty; tamano_maximo
    // still bounds it.
    Receptor* receptor = nullptr;
    std::chrono::milliseconds tiempo_conexion{10'000};
    std::chrono::milliseconds tiempo_total{30'000};
    // A transfer that receives nothing for this long fails as too slow, however long it has run.
    std::optional<std::chrono::seconds> tiempo_sin_datos;
    std::size_t tamano_maximo = 64u << 20;  // bytes of body accepted
    int redirecciones = 5;
    std::stop_token parada;  // a stop requested here ends the request as cancelled
    // When set (PEM), the only authorities an https answer is checked against, instead of the
    // system's: for a caller that is handed its own trust, such as a test's authority.
    std::string autoridades;
};

struct Respuesta {
    int estado = 0;
    std::map<std::string, std::string> cabeceras;  // names in lower case
    std::string cuerpo;
    // Every Set-Cookie header's value in arrival order: joined into one header they could not be
    // told apart (a cookie's expiry date holds a comma).
    std::vector<std::string> galletas;
};

// A transport failure (no answer, timeout, too large, cancelled) is a Fallo; any HTTP status is
// a Respuesta. Never on the interface thread: called there it fails at once (see
// nucleo::en_hilo_interfaz) and says so in a diagnostic line.
Resultado<Respuesta> enviar(const Peticion& p);

// A JSON body with "Content-Type: application/json".
Resultado<Respuesta> enviar_json(std::string metodo, std::string url, const Json& cuerpo,
                                 std::vector<std::pair<std::string, std::string>> cabeceras = {});

// Percent-encodes a query value: RFC 3986 unreserved characters are kept, and so are those of
// `tambien` (a path keeps its "/").
std::string codificar(std::string_view valor, std::string_view tambien = {});
// The reverse, strictly: nothing when a "%" is not followed by two hexadecimal digits. "+" stays
// "+" (form encoding is not percent-encoding).
std::optional<std::string> decodificar(std::string_view texto);

// A header line's name or value without the blanks around it (spaces, tabs) and without the
// line's end (CR, LF) left after it. Both the client and the local servers read headers with it.
std::string_view recortar(std::string_view s);

struct Descarga {
    std::string url;
    std::filesystem::path destino;
    std::size_t tamano_maximo = 256u << 20;
    std::optional<std::size_t> tamano_exacto;
    std::optional<std::string> sha256;  // lower-case hex
    // Extra check on the finished ".tmp" file (signature, image dimensions...): an error sentence or nothing.
    std::function<std::optional<std::string>(const std::filesystem::path& tmp)> comprobar;
    std::vector<std::pair<std::string, std::string>> cabeceras;
    std::chrono::milliseconds tiempo_conexion{10'000};
    std::chrono::milliseconds tiempo_total{300'000};
    // A transfer that receives nothing for this long fails as too slow, however long it has run.
    std::optional<std::chrono::seconds> tiempo_sin_datos;
    // Called once per chunk written: bytes so far and the announced length (0 when unknown).
    std::function<void(std::uint64_t recibido, std::uint64_t total)> progreso;
    // The failure sentence for a status outside 2xx, given the code and the server's reason
    // phrase ("" when it sent none); empty: the client's own sentence.
    std::function<std::string(int estado, std::string_view razon)> mensaje_estado;
    std::stop_token parada;  // a stop requested here ends the download as cancelled
};

// Downloads to "<destino>.tmp", checks, renames into place. On any failure (cancellation
// included) no ".tmp" remains and `destino` is untouched. Never on the interface thread.
Resultado<void> descargar(const Descarga& d);

// Cancellation. A transfer in progress ends within a fraction of a second of a stop, even one
// stalled on a server that sends nothing, with the failure "La transferencia fue cancelada".
// cancelar_todo is for the application's shutdown: every transfer of the calling thread's context
// (nucleo/contexto.hpp) in progress ends, and every later one of that context fails at once
// without connecting; another context's transfers go on. It may be called from any thread, any
// number of times.
void cancelar_todo();
bool todo_cancelado();
// Whether a failure of enviar or descargar was a cancellation (not the server's fault).
bool es_cancelacion(const Fallo& f);
// Whether a failure of enviar was a body past tamano_maximo (the server did answer).
bool es_demasiado_grande(const Fallo& f);

// SHA-256 of a file or of bytes, lower-case hex.
std::optional<std::string> sha256_archivo(const std::filesystem::path& ruta);
// The same over an open file, read from its start: the check then holds for that very file,
// whatever is renamed over its path afterwards.
std::optional<std::string> sha256_descriptor(int fd);
std::string sha256(std::string_view datos);

// An absolute http or https address as the client reads it: the scheme and the host in lower
// case (an IPv6 host without brackets). Nothing for any other text.
struct Direccion {
    std::string esquema;
    std::string host;
};
std::optional<Direccion> leer_direccion(std::string_view url);

// True for addresses a redirect must never reach (nucleo/direcciones.hpp says which), and for
// "localhost" and its subdomains.
bool direccion_privada(std::string_view host);

}  // namespace nucleo::http
