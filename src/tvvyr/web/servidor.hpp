#pragma once
// The TV server: a small HTTP/1.1 server on the first free port of 8765 to 8769 that lets a TV
// browser on the home network in with the six-digit access code, and the state its threads, the
// live capture and the commands share.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "nucleo/cerrojo.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/resultado.hpp"
#include "tvvyr/estado_directo.hpp"
#include "tvvyr/web/enchufe.hpp"
#include "tvvyr/web/estado_web.hpp"

namespace tvvyr::web {

inline constexpr std::uint16_t kPrimerPuerto = 8765;
inline constexpr int kPuertos = 5;
inline constexpr std::uint32_t kConexiones = 32;
// One address's share of the connections: a single device cannot take the TV's slots.
inline constexpr std::uint32_t kConexionesPorDireccion = 8;
// Connections of addresses that never showed the code: the rest stays free for the viewers.
inline constexpr std::uint32_t kConexionesSinCodigo = 16;
inline constexpr std::uint32_t kFallosPorDireccion = 10;
inline constexpr std::uint32_t kFallosEnTotal = 30;
// Addresses the wrong-code table keeps: one entry per peer that ever asked, so a flood of
// made-up sources cannot grow it without end.
inline constexpr std::size_t kMaximoIntentos = 1024;
inline constexpr std::size_t kMaximoCabeza = 8192;
// How long the TV stays closed to everyone after too many wrong codes; it then opens again with
// a new code, so the guesses spent on the old one are worth nothing.
inline constexpr std::chrono::minutes kCierrePorCodigos{10};

using Instante = nucleo::reloj::Mono::time_point;

struct Estado;

struct Opciones {
    std::string codigo;
    std::string calidad;
    std::string sonido;
    std::string monitor;
    std::optional<std::filesystem::path> archivo;  // file mode when present
    bool operator==(const Opciones&) const = default;
};

// What the server's threads, the capture and the commands share while one server runs.
struct Compartido {
    std::optional<std::filesystem::path> archivo;
    std::string nombre_archivo;  // the name the user knows it by, when what is served is a copy
    EstadoDirecto emision;
    nucleo::Cerrojo<std::map<std::string, Instante>> espectadores;
    std::mutex cerrojo_intentos;
    std::map<std::string, std::uint32_t> intentos;
    // When the closing for wrong codes ends, under `cerrojo_intentos`.
    std::optional<Instante> fin_cierre;
    // The code in force, which changes while the server runs when a closing ends; with the code
    // it replaced, under `cerrojo_codigo`.
    std::mutex cerrojo_codigo;
    std::string codigo;
    std::atomic<std::uint32_t> conexiones{0};
    std::atomic<std::uint32_t> tarde_max_ms{0};
    std::atomic<std::uint32_t> tardes{0};
    std::atomic<std::uint32_t> bitrate{0};
    std::atomic<bool> justa{false};
    std::atomic<bool> wifi_24{false};
    nucleo::Cerrojo<std::set<std::string>> echadas;
    nucleo::Cerrojo<std::map<std::string, bool>> soporta_hevc;
    nucleo::Cerrojo<std::map<std::string, bool>> soporta_av1;
    std::atomic<std::uint32_t> intentos_total{0};
    std::atomic<std::uint32_t> numero{0};
    std::atomic<std::uint32_t> fallos_clave{0};
    std::atomic<bool> parar{false};
    std::atomic<bool> en_espera{false};
    std::atomic<bool> hevc_activo{false};
    std::atomic<bool> av1_activo{false};
    std::atomic<bool> reiniciar{false};
    // Set once the wrong codes of all peers reached their limit: every TV is refused from then on.
    std::atomic<bool> cerrada_por_codigos{false};
    // The code replaced last: it answers a bare 404, uncounted. Under `cerrojo_codigo`.
    std::optional<std::string> codigo_anterior;
    // The application's TV state, which outlives every server it starts.
    Estado* estado = nullptr;

    // Connection threads still running, so a stop can wait for them within a bound; with the
    // connections of each address and those of addresses that never showed the code.
    std::mutex cerrojo_hilos;
    std::condition_variable sin_hilos;
    PorDireccion por_direccion;
    std::uint32_t sin_codigo = 0;
};

struct Servidor {
    Opciones opciones;
    std::shared_ptr<Compartido> compartido;
    std::uint16_t puerto = 0;
    std::thread web;
    std::thread captura;
};

// The TV server's state of the application.
struct Estado {
    std::uint16_t primer_puerto = kPrimerPuerto;

    std::mutex cerrojo_arranque;  // held across a whole start or stop
    std::mutex cerrojo_servidor;
    std::optional<Servidor> servidor;
    std::mutex cerrojo_anterior;
    std::optional<std::string> codigo_anterior;
    std::mutex cerrojo_cast;
    std::optional<std::string> direccion_cast;
    std::atomic<bool> claves_cortas{false};
    std::atomic<bool> clave_pedida{false};
    std::mutex cerrojo_numero;
    std::optional<std::uint32_t> numero;
    // The kicked addresses of the last server, under the start lock.
    std::set<std::string> echadas;
    // Media control on the PC for a TV remote's keys: forward or back (true, false), or play and
    // pause (nothing). Its answer is not shown to anyone.
    std::function<nucleo::Resultado<void>(std::optional<bool>)> medios;
    // The live capture of a server that sends the screen, run on its own thread until the server
    // stops; the application sets it (without it a live server serves an empty stream).
    std::function<void(const Opciones&, std::shared_ptr<Compartido>)> capturar;

    ~Estado();
};

// Starts the server, or keeps the running one when its options are the same and its stream has
// not ended; the error is a sentence for the user. `nombre_archivo` names a file served from a
// copy as the user chose it.
nucleo::Resultado<EstadoWeb> empezar(Estado& e, const Opciones& o, const std::string& nombre_archivo = {});
void parar(Estado& e);
std::optional<std::uint16_t> puerto(Estado& e);
// The stream number of a new server or a capture restart: never the same twice in a run.
std::uint32_t nuevo_numero(Estado& e);

void marcar_espectador(Compartido& c, const std::string& ip);
bool esta_echada(Compartido& c, const std::string& ip);
std::optional<Instante> ultima_visita(Compartido& c);
bool pueden_todas(const std::vector<std::string>& ips, nucleo::Cerrojo<std::map<std::string, bool>>& mapa);

// ---- the request head, before anything in it is trusted -----------------------------------------

struct Cabeza {
    std::string metodo;
    std::string objetivo;
    std::optional<std::string> rango;
    bool mantener = false;  // HTTP/1.1 without "Connection: close"
    std::optional<std::string> host;
    bool cuerpo = false;  // a length or a transfer coding: what follows the head is not a request
};
Cabeza leer_cabeza(std::string_view bytes);
// The head at the start of a connection's bytes, blank line included, and what came after it
// (the next request, when the peer sent several at once); nothing when no head ends within
// kMaximoCabeza bytes.
struct Partida {
    std::string_view cabeza;
    std::string_view resto;
};
std::optional<Partida> partir_cabeza(std::string_view bytes);

enum class Ruta {
    pagina,        // the form page at /
    redirigir,     // the right code in "c"
    codigo_malo,   // a wrong code: "c", or a first segment of digits
    favicon,
    reproductor,   // /{codigo}: the player page
    del_codigo,    // a stream route under the code
    otra_del_codigo,
    no_existe,
};
struct Destino {
    Ruta ruta = Ruta::no_existe;
    bool mantener = false;     // the route may keep the connection
    std::string primer_tramo;  // the first path segment
};
// Where a target leads for a server with `codigo`.
Destino clasificar(std::string_view objetivo, std::string_view codigo);
// The ASCII digits of a text, nothing else.
std::string solo_cifras(std::string_view s);
bool es_cast(std::string_view consulta);

// One answer: head and body in one write.
std::string respuesta(std::string_view estado, std::string_view tipo, std::string_view cuerpo, bool mantener,
                      std::string_view extra = {}, bool sin_cuerpo = false);

}  // namespace tvvyr::web
