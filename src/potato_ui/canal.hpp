#pragma once
// The line channel between the main process and the potato interface: one compact JSON object per
// line, messages on the interface's standard input, orders on its standard output. Both sides read
// with the same line reader and the same record rules, so what one writes the other reads.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/json_fwd.hpp"

namespace potato_ui {

// The interface's exit status when its window could not be opened (no display, no visual): the
// main process then has no window to hand the screen to, which is not the user closing it.
inline constexpr int kSinVentana = 75;  // "temporary failure"

// One game of the interface's list.
struct JuegoPotato {
    std::string id;             // the library id `lanzar` sends back
    std::string nombre;
    std::string tienda;         // the library's store key
    std::string tienda_nombre;  // the store's display name
    std::string color;          // "#" and six lower-case hexadecimal digits
    std::optional<std::uint64_t> ultima_vez;  // last play, in the library's unit; larger is more recent
    bool operator==(const JuegoPotato&) const = default;
};
// All six members, `ultima_vez` as null when absent.
void to_json(Json& j, const JuegoPotato& g);
// The first five are required; `ultima_vez` may be absent or null.
void from_json(const Json& j, JuegoPotato& g);

// Progress of the benchmark being run.
struct AvanceBench {
    std::string fase;
    float avance = 0.0f;  // completed fraction, 0 to 1
    bool operator==(const AvanceBench&) const = default;
};
// `avance` as a number, or null when it is not finite.
void to_json(Json& j, const AvanceBench& a);
void from_json(const Json& j, AvanceBench& a);  // both required

// A message from the main process. It sends one member per line; the interface applies every
// member present and not null.
struct Mensaje {
    std::optional<std::vector<JuegoPotato>> juegos;
    std::optional<std::vector<std::string>> jugando;
    std::optional<AvanceBench> bench;
    std::optional<std::string> version_nueva;
    std::optional<std::string> error;
};

// An order from the interface. Only these three mean anything; members of another name or type
// are ignored.
struct Orden {
    std::optional<std::string> lanzar;  // a library id
    bool bench_cancelar = false;
    bool salir = false;
};

// ---- lines --------------------------------------------------------------------------------------

// The longest line either side takes: the list of a library of thousands of games fits many times
// over, and a line past it ends the reading as an invalid one does, whatever the peer sends.
inline constexpr std::size_t kMaxLinea = 16u * 1024 * 1024;

// Lines read from a pipe, with an 8 KiB buffer. A line ends at a line feed; a carriage return just
// before it is dropped. A last line without its line feed still counts.
class LectorLineas {
public:
    enum class Leida { linea, fin, invalida };

    // A stop asked through `parada` ends a read that waits as the end of the stream does.
    explicit LectorLineas(int fd, std::size_t maximo = kMaxLinea, std::stop_token parada = {});
    ~LectorLineas();
    LectorLineas(const LectorLineas&) = delete;
    LectorLineas& operator=(const LectorLineas&) = delete;

    // `invalida`: a read error, a line that is not UTF-8 or a line longer than the cap. After
    // anything but `linea` the reader stays at its end.
    Leida siguiente(std::string& linea);

private:
    bool llenar();  // false at the end, on an error or on a stop
    int fd_;
    std::size_t maximo_;
    std::string pendiente_;
    std::size_t inicio_ = 0;  // where the unread part of `pendiente_` starts
    bool terminado_ = false;
    int despertar_[2] = {-1, -1};
    struct Aviso;
    std::unique_ptr<Aviso> aviso_;
};

// The line as its reader parses it: any number of leading byte-order marks removed.
std::string_view sin_marcas(std::string_view linea);

// A message line; nothing for a line that is not one (not JSON, not an object, a member of the
// wrong type or repeated, a game or progress record without a required member).
std::optional<Mensaje> leer_mensaje(std::string_view linea);
// An order line; nothing for a line that is not a JSON object.
std::optional<Orden> leer_orden(std::string_view linea);

// The compact text of a value followed by a line feed.
std::string linea(const Json& valor);

// The one-member messages the main process sends.
Json mensaje_juegos(const std::vector<JuegoPotato>& juegos);
Json mensaje_jugando(const std::vector<std::string>& ids);
Json mensaje_bench(const AvanceBench& avance);
Json mensaje_version(const std::string& version);
Json mensaje_error(const std::string& texto);

// The orders the interface writes.
Json orden_lanzar(const std::string& id);
Json orden_bench_cancelar();
Json orden_salir();

}  // namespace potato_ui
