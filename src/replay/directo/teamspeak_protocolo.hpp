#pragma once
// The TeamSpeak 3 client's ClientQuery interface: a plain-text line protocol on a local TCP
// connection. One command is written, its reply lines are read up to the closing "error" line,
// and the notification lines that arrive meanwhile are kept for the link to handle.
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace teamspeak {

// One record of a reply line: field name → unescaped value.
using RegistroTs = std::map<std::string, std::string>;

// The connection failed: any socket error or time-out, end of stream, an overlong line or one
// that is not UTF-8. The caller treats it as a lost connection.
struct Io {};
// The client answered the command with a non-zero error id; the connection stays usable.
struct Rechazada {
    std::uint32_t id = 0;
};
using ErrorOrden = std::variant<Io, Rechazada>;

// A command's data lines, or why it failed.
struct RespuestaOrden {
    std::vector<std::string> lineas;
    std::optional<ErrorOrden> error;
    explicit operator bool() const { return !error; }
};

std::string escapar(std::string_view texto);
std::string desescapar(std::string_view valor);
std::vector<RegistroTs> registros(std::string_view texto);

// One open connection, owned by the link's thread.
class ConexionTs {
public:
    // Connects to 127.0.0.1:`puerto`; none when it cannot within `limite_conexion`. Each read then
    // fails when nothing arrives within `limite_lectura`.
    static std::unique_ptr<ConexionTs> conectar(std::uint16_t puerto, std::chrono::milliseconds limite_conexion,
                                                std::chrono::milliseconds limite_lectura);
    ~ConexionTs();
    ConexionTs(const ConexionTs&) = delete;
    ConexionTs& operator=(const ConexionTs&) = delete;

    // One line without its trailing CR/LF, or none (Io).
    std::optional<std::string> leer_linea();
    bool escribir(std::string_view texto);

    std::deque<std::string> pendientes;  // notifications not handled yet
    std::string schandlerid;

private:
    struct Estado;
    explicit ConexionTs(std::unique_ptr<Estado> e);
    std::unique_ptr<Estado> e_;
};

RespuestaOrden orden(ConexionTs& c, std::string_view comando);
// The first record of the first data line (empty when there is none).
struct RegistroOrden {
    RegistroTs registro;
    std::optional<ErrorOrden> error;
    explicit operator bool() const { return !error; }
};
RegistroOrden orden_registro(ConexionTs& c, std::string_view comando);

inline constexpr std::size_t kLineaMaxima = 4 * 1024 * 1024;

}  // namespace teamspeak
