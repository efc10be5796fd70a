#pragma once
// A request to one of the web views' custom URI schemes and its answer, as the shell delivers and
// sends them, and as the loopback servers that stand in for a scheme read and write them. The
// answer is RespuestaEsquema: the bridge's own Respuesta is a command's answer.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/descriptor.hpp"

namespace puente {

struct Peticion {
    std::string webview;           // label of the sending web view
    std::string metodo = "GET";
    std::string ruta;              // path, starting with "/"
    std::string consulta;          // the text after "?", without it
    std::vector<std::pair<std::string, std::string>> cabeceras;
    std::string cuerpo;

    // A request header by name, without regard to ASCII case.
    std::optional<std::string> cabecera(std::string_view nombre) const;
};

class Tramo;

struct RespuestaEsquema {
    int estado = 200;
    std::vector<std::pair<std::string, std::string>> cabeceras;
    std::string cuerpo;
    // A body too big to hold, read piece by piece by whoever sends the answer; when set it
    // stands in for `cuerpo`, which stays empty.
    std::shared_ptr<Tramo> tramo;

    std::optional<std::string> cabecera(std::string_view nombre) const;
};

// Bytes made while they are sent (a track decoded on the fly), read at any offset of the whole.
class FuenteTramo {
public:
    virtual ~FuenteTramo() = default;
    // Up to `n` bytes from `posicion` into `destino`: how many were made (at least one while
    // `posicion` is inside), or nothing when they cannot be made.
    virtual std::optional<std::size_t> leer(std::uint64_t posicion, char* destino, std::size_t n) = 0;
};

// Part of a file opened when the answer was made, or of bytes made on demand. Clips run to
// gigabytes: the sender reads a bounded piece at a time, so no request ever holds a clip in memory.
class Tramo {
public:
    // Takes the descriptor of a regular file open for reading.
    Tramo(nucleo::Descriptor archivo, std::uint64_t inicio, std::uint64_t largo)
        : archivo_(std::move(archivo)), inicio_(inicio), largo_(largo) {}
    Tramo(std::shared_ptr<FuenteTramo> fuente, std::uint64_t inicio, std::uint64_t largo)
        : fuente_(std::move(fuente)), inicio_(inicio), largo_(largo) {}

    std::uint64_t largo() const { return largo_; }
    // The next bytes of the part, up to `n`, into `destino`: how many were read, 0 once the part
    // has been read whole. Nothing when the file cannot be read or has become shorter.
    std::optional<std::size_t> leer(char* destino, std::size_t n);

private:
    nucleo::Descriptor archivo_;
    std::shared_ptr<FuenteTramo> fuente_;
    std::uint64_t inicio_;
    std::uint64_t largo_;
    std::uint64_t leido_ = 0;
};

// Called exactly once per request. The shells' responders may be called from any thread.
using Responder = std::function<void(RespuestaEsquema)>;
// A responder that keeps the exactly-once promise: later calls are dropped, and a request whose
// every copy is dropped unanswered gets a 404.
Responder una_vez(Responder r);

// Every 404 of the schemes: no headers, empty body.
RespuestaEsquema no_encontrado();

}  // namespace puente
