#pragma once
// The stream session: the start that checks every chosen destination and starts its output, the
// scene switch on the air, one destination's save, and the stops.
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/resultado.hpp"
#include "replay/directo/rtmp.hpp"
#include "replay/directo_preparado.hpp"

namespace replay {
struct Grabador;
}

namespace replay::directo {

using nucleo::Resultado;
struct EstadoDestino;

// "rtmp://" or "rtmps://", a host without blanks, an optional port of 16 bits and the
// application path ("app" when none); nothing for anything else.
std::optional<DestinoRtmp> leer_direccion(std::string_view texto);
// A saved rate: clamped to 1 … 100 when positive, else the platform's default.
double mbps_de(std::string_view plataforma, double guardado);
// 30 stays 30; anything else streams at 60.
std::uint32_t fps_de(std::uint32_t guardado);

// The quality a destination streams at, as the start plans it.
struct CalidadPlan {
    double mbps = 0;
    std::string formato;
    std::string resolucion;
    std::uint32_t fps = 60;
    bool operator==(const CalidadPlan&) const = default;
};
// With two or more: the smallest rate, the common format or "h264", the lowest resolution and 30
// frames when any asks for 30. Nothing with fewer.
std::optional<CalidadPlan> calidad_comun(const std::vector<CalidadPlan>& lista);

// Starts the chosen platforms that are not live yet; a sentence at the first destination that
// cannot go, and then nothing has started.
Resultado<void> empezar(Grabador& g, const std::vector<std::string>& plataformas);
// One destination's server, key, rate and quality; the key is stored only protected.
Resultado<DirectoPreparado> guardar_destino(const std::string& plataforma, const std::string& servidor,
                                            const std::optional<std::string>& clave, double mbps,
                                            const std::optional<std::string>& formato,
                                            const std::optional<std::string>& resolucion,
                                            const std::optional<std::uint32_t>& fps);
// Every 30 seconds while the stream is live, the viewer count of each live Twitch and Kick
// destination and its peak. Started by the stream start unless it runs.
void hilo_espectadores(Grabador& g, std::stop_token parada);
// The count read for a destination and the peak kept with it.
void anotar_espectadores(EstadoDestino& e, std::uint32_t n);

// Stops one platform (every one without it): a delayed output sends what it holds first unless
// `ya`; the others end at once. A platform that is not live changes nothing.
void parar(Grabador& g, const std::optional<std::string>& plataforma, bool ya);

}  // namespace replay::directo

namespace replay::ajustes {

// A platform sign-in's stream key: with a key, stored protected and marked as the sign-in's, with
// its ingest address when that is an RTMP or RTMPS one (otherwise the server stays as it was);
// without, the sign-in's key is withdrawn (and Kick's server with it when none is passed), while a
// key the user typed stays. The protection's or the write's sentence on failure.
Resultado<void> poner_clave_sesion(const std::string& plataforma, const std::optional<std::string>& clave,
                                   const std::optional<std::string>& servidor);

}  // namespace replay::ajustes
