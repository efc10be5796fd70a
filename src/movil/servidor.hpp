#pragma once
// The phone's own HTTP/1.1 server: the first free port of 8770 to 8774, home-network peers only,
// few connections, small requests, and every route behind the pairing or a credential.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "movil/datos.hpp"
#include "movil/ordenes.hpp"
#include "movil/pagina.hpp"
#include "movil/peticion.hpp"
#include "movil/vinculo.hpp"
#include "nucleo/resultado.hpp"
#include "tvvyr/cortafuegos.hpp"

namespace movil {

inline constexpr std::uint16_t kPrimerPuerto = 8770;
inline constexpr int kPuertos = 5;
// Connections that have not yet carried a paired phone's credential: anyone on the home network
// can open them, so they have their own slots, apart from the proven ones, and a total life.
inline constexpr std::size_t kConexionesPorDireccion = 6;
inline constexpr std::size_t kConexionesEnTotal = 16;
inline constexpr std::chrono::seconds kVidaSinProbar{10};
// Connections that carried a paired phone's credential: only a paired phone can take these.
inline constexpr std::size_t kProbadasPorDireccion = 8;
inline constexpr std::size_t kProbadasEnTotal = 16;
// Connections put out of their slot that have not ended yet also count against this, so a peer
// that makes others be put out cannot grow the threads without bound.
inline constexpr std::size_t kConexionesVivas = 48;

struct Opciones {
    std::uint16_t primer_puerto = kPrimerPuerto;
    int puertos = kPuertos;
    // The time a peer has to send one whole request.
    std::chrono::milliseconds limite_peticion{5000};
    // The Microsoft Store build: the page says the gamepad mode cannot work there.
    bool tienda = false;
};

struct Servidor {
    std::shared_ptr<std::atomic<bool>> parar;
    std::thread hilo;
    std::uint16_t puerto = 0;
};

// The phone remote's state of the application: settings, pairing and the server's tables.
struct Estado {
    EstadoVinculo vinculo;
    Opciones opciones;
    // What the firewall must let in from the home network for phones and TVs, checked at each
    // switch-on.
    std::vector<tvvyr::Abertura> aberturas;

    std::mutex cerrojo_servidor;
    std::optional<Servidor> servidor;

    // One per open connection, in the order they were accepted.
    struct Conexion {
        std::string ip;
        int fd = -1;
        nucleo::reloj::Mono::time_point abierta{};
        bool probada = false;
        // Put out of its slot for a newcomer: it no longer counts and ends at once.
        bool echada = false;
    };
    std::mutex cerrojo_conexiones;
    std::condition_variable sin_conexiones;
    std::list<Conexion> conexiones;
    std::atomic<std::size_t> conexiones_total{0};

    std::mutex cerrojo_vistos;
    std::map<std::string, nucleo::reloj::Sistema::time_point> vistos;

    EstadoPagina pagina;

    // What the other areas give the data routes; the application sets its own at set-up.
    std::shared_ptr<Fuentes> fuentes = sin_fuentes();
    std::mutex cerrojo_baterias;
    // When a phone last asked for the preview (ms since 1970).
    std::atomic<std::int64_t> ultima_previa{0};
    // The phone switched the live test run on for its preview (and may switch it off).
    std::atomic<bool> previa_activa{false};
    // What the status and the orders read and do; the application sets its own at set-up.
    std::shared_ptr<Acciones> acciones = sin_acciones();
    std::shared_ptr<CachePc> pc = std::make_shared<CachePc>();

    // The gamepad channel, on the server's port number over UDP.
    std::mutex cerrojo_mando;
    std::optional<Servidor> mando;
    // Phones with a plugged-in pad; the updater waits for none.
    std::atomic<std::size_t> mandos_en_uso{0};
    std::atomic<std::uint64_t> mando_descartados{0};
    std::atomic<std::uint64_t> mando_pasadas{0};

    ~Estado();
};

// Starts the server when it is not running; the error is a sentence for the user.
nucleo::Resultado<void> arrancar_web(Estado& e);
// Stops the listener and waits, within a bound, for the connections to end.
void parar_servidor(Estado& e);
std::optional<std::uint16_t> puerto(Estado& e);

// One answer head, exactly as the phone expects it.
std::string cabeza_respuesta(std::string_view estado, std::string_view tipo, std::size_t largo,
                             std::string_view extra = {});

}  // namespace movil
