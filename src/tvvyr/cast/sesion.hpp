#pragma once
// A cast: the PC's TV stream shown on a Chromecast. The receiver's default media player is
// launched and told to load the TV server's stream; the session then watches the playback,
// repairs it (reload, the progressive form, no AV1) or gives up with a sentence. One cast at most
// runs at a time, on its own thread, and its state is what the commands and the tray read.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/resultado.hpp"
#include "tvvyr/ajustes.hpp"
#include "tvvyr/web/servidor.hpp"

namespace tvvyr::cast {

inline constexpr const char* kAppReproductor = "CC1AD845";

struct Estado {
    bool activo = false;
    std::optional<Equipo> equipo;
    std::string fase;  // "conectando", "cargando", "viendo", "acabado"; empty with no cast
    std::optional<std::string> error;
    bool cortafuegos = false;
    bool operator==(const Estado&) const = default;
};
Json escribir_estado(const Estado& e);

// How far the receiver's playback has fallen behind the wall clock since it first advanced.
struct Avance {
    bool visto = false;
    double ultimo_tiempo = 0;
    std::optional<nucleo::reloj::Mono::time_point> referencia_instante;
    double referencia_tiempo = 0;
};
double retraso(Avance& a, nucleo::reloj::Mono::time_point ahora, bool reproduciendo, double tiempo);

// Dotted decimal only, in host byte order.
std::optional<std::uint32_t> leer_ipv4(std::string_view texto);
// A private address inside the network of one of the PC's addresses (prefixes taken as 8 to 32),
// that address not being the device's own.
bool en_la_red_de_casa(std::uint32_t ip, const std::vector<std::pair<std::uint32_t, std::uint8_t>>& locales);
// The stream the receiver loads, marked as a cast's; none while the TV server is not serving.
std::optional<std::string> direccion_video(web::Estado& web, std::uint32_t ip, bool lista);
std::string tipo_contenido(web::Estado& web);
bool es_archivo(std::string_view direccion);
Json mensaje_carga(std::string_view direccion, std::string_view tipo, std::string_view sesion, std::uint64_t peticion);
// The device is never offered AV1 again in this run when the stream was AV1.
void quitar_av1(web::Estado& web, const std::string& id);
std::string aviso_cortafuegos();

// True while the running cast wants the TV server to offer the AV1 variant.
extern std::atomic<bool> av1_para_cast;

// Starts a cast to `equipo` (any running one is stopped first); the state just after the start,
// or a sentence. The TV server is started (or restarted at the device's quality) as needed.
nucleo::Resultado<Estado> empezar(std::shared_ptr<web::Estado> web, const Equipo& equipo, const web::Opciones& opciones);
// A copy of the cast's state; the idle value when there is none.
Estado estado();

// Called (on the thread that made the change) when a cast starts, ends or is stopped; nullptr
// for none.
void al_cambiar(std::function<void()> f);

// Finds the saved device again on the home network: its current address and port.
nucleo::Resultado<Equipo> buscar_equipo(const Equipo& guardado);

// The tray's cast: stops the running cast, or sends to the saved device. The sentence of a
// failure; nothing when there was nothing to do or it worked.
std::optional<std::string> enviar_desde_bandeja(std::shared_ptr<web::Estado> web);
// The tray's cast entry: "Parar el Chromecast", "Enviar a «{tv}»", or none.
std::optional<std::string> elementos_bandeja_cast();

}  // namespace tvvyr::cast

namespace tvvyr {
// Stops the running cast, and the TV server when that cast started it.
void parar_servidor(web::Estado& web);
}  // namespace tvvyr
