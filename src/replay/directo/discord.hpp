#pragma once
// The game being played on the user's Discord profile: a small client of the local Discord
// program's IPC (frames of a little-endian 32-bit operation and length, then JSON), and the one
// thread that keeps the shown activity in step with the running game and the `discord` switch.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace plataforma {
class Tuberia;
}

namespace discord {

// ---- frames ------------------------------------------------------------------------------------

inline constexpr std::uint32_t kHandshake = 0;
inline constexpr std::uint32_t kMensaje = 1;
inline constexpr std::uint32_t kCierre = 2;
inline constexpr std::uint32_t kPing = 3;
inline constexpr std::uint32_t kPong = 4;
// A frame announcing more than this is never read into memory: the connection ends instead.
inline constexpr std::size_t kTopeTrama = 64 * 1024;

std::string codificar_trama(std::uint32_t op, std::string_view cuerpo);

struct Trama {
    std::uint32_t op = 0;
    std::string cuerpo;
};
enum class EstadoLectura : std::uint8_t { incompleta, lista, demasiado_grande };
struct LecturaTrama {
    EstadoLectura estado = EstadoLectura::incompleta;
    Trama trama;                // when lista
    std::size_t consumidos = 0; // bytes of the buffer the frame took, when lista
};
// The first frame at the start of `datos`.
LecturaTrama leer_trama(std::string_view datos);

// ---- the client --------------------------------------------------------------------------------

struct Actividad {
    std::string juego;
    std::uint64_t inicio = 0;  // Unix seconds
};
// The SET_ACTIVITY command's text: the activity for a game, null for none.
std::string orden_actividad(std::uint32_t pid, const std::optional<Actividad>& a, std::uint64_t nonce);

class Cliente {
public:
    explicit Cliente(std::string id_aplicacion);
    ~Cliente();
    // Finds the Discord program (discord-ipc-0 … 9) and shakes hands; false when none answers.
    bool conectar();
    // Shows the activity, or clears it for none; false when Discord refused it or went away.
    bool poner_actividad(const std::optional<Actividad>& a);
    // Says goodbye and lets go of the connection.
    void cerrar();

private:
    bool enviar(std::uint32_t op, std::string_view cuerpo);
    std::optional<Trama> recibir();

    std::string id_;
    std::unique_ptr<plataforma::Tuberia> t_;
    std::string pendiente_;
    std::uint64_t nonce_ = 0;
};

// ---- what is played ----------------------------------------------------------------------------

struct Jugando {
    std::vector<std::string> ids;                    // the running games, in the watcher's order
    std::map<std::string, std::uint64_t> inicios;    // their recorded starts, Unix seconds
};
struct Elegido {
    std::string id;
    std::optional<std::uint64_t> inicio;  // capped at `ahora`
};
// The running game to show: the latest start wins, a game without a recorded start beats every
// recorded one; ties go to the greater id, then to the later one in the list.
std::optional<Elegido> juego_actual(const Jugando& j, std::uint64_t ahora);

// The `discord` switch of the general settings.
class Interruptor {
public:
    virtual ~Interruptor() = default;
    virtual bool discord_activo() = 0;
};
// The session watcher's running games and the library's names.
class Partidas {
public:
    virtual ~Partidas() = default;
    // Nothing when the list cannot be read.
    virtual std::optional<Jugando> jugando() = 0;
    // Nothing for an id the library does not know.
    virtual std::optional<std::string> nombre_juego(const std::string& id) = 0;
};
struct Vecinos {
    std::shared_ptr<Interruptor> interruptor;
    std::shared_ptr<Partidas> partidas;
};

// The application's Discord application id: KESTRUN_DISCORD_APLICACION, else the build's; empty
// when neither names one.
std::string id_aplicacion();

// The presence thread's state. One per application; its thread runs `correr` for the life of the
// process, and the watcher and the switch wake it.
class Presencia {
public:
    Presencia(Vecinos v, std::string id_aplicacion);
    ~Presencia();
    // One pass: follow the switch, connect when needed, show what is played.
    void pasar();
    // The next wait (or the one under way) ends at once.
    void despertar();
    // Passes, each followed by a wait of 15 s or until woken, until `parada`. Without an
    // application id there is nothing to talk to, and it returns at once.
    void correr(std::stop_token parada);

private:
    enum class Mostrado : std::uint8_t { nada, sin_juego, juego };
    bool enviar(const std::optional<Actividad>& a);
    void esperar(std::stop_token parada);

    Vecinos v_;
    std::string id_;
    std::unique_ptr<Cliente> cliente_;
    Mostrado mostrado_ = Mostrado::nada;
    std::string nombre_;
    std::uint64_t inicio_ = 0;
    bool forzar_ = false;
    std::uint64_t pasada_ = 0;

    std::mutex m_;
    bool despierto_ = false;
    std::stop_source* espera_ = nullptr;
};

}  // namespace discord
