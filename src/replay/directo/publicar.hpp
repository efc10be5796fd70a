#pragma once
// One live destination published by RTMP(S) from its output's channel until the output leaves
// the registry, its channel ends, or the platform refuses it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "nucleo/cerrojo.hpp"
#include "replay/directo/rtmp.hpp"
#include "replay/directo_registro.hpp"

namespace replay {
struct Grabador;
// The current time as Unix milliseconds (0 before 1970).
std::int64_t ahora_ms();
}  // namespace replay

namespace replay::directo {

// Shared with the stream's status: what the publisher counts.
struct EstadisticasSalida {
    std::atomic<std::uint64_t> enviadas{0};
    std::atomic<std::uint64_t> perdidas{0};
    std::atomic<std::int64_t> atasco{0};  // Unix ms a write began, 0 when not writing
};

// The destination's entry in the stream's status list.
struct EstadoDestino {
    std::string fase = "conectando";
    std::string formato;
    std::int64_t desde = 0;
    std::string error;
    std::uint32_t kbps = 0;
    double cola = 0;
    std::string salud;
    std::optional<std::string> aviso;
    std::uint32_t cortes = 0;
    std::uint64_t enviadas = 0;
    std::uint64_t perdidas = 0;
};

struct EntradaPublicador {
    std::string plataforma;  // "twitch", ...
    std::uint64_t id = 0;    // the output's sequence number
    std::string nombre;      // "Twitch", in sentences
    std::uint32_t bitrate = 0;
    bool no_h264 = false;
    std::shared_ptr<EstadisticasSalida> estadisticas = std::make_shared<EstadisticasSalida>();
    std::shared_ptr<nucleo::Cerrojo<EstadoDestino>> estado = std::make_shared<nucleo::Cerrojo<EstadoDestino>>();
    std::shared_ptr<std::atomic<std::int64_t>> en_directo_desde = std::make_shared<std::atomic<std::int64_t>>(0);
    DestinoRtmp destino;
    std::string clave;
    std::shared_ptr<CanalDirecto> canal;
    std::uint32_t reintentos = 0;  // 0: no limit
    bool avisar_corte = true;
};

bool salida_registrada(Grabador& g, const std::string& plataforma, std::uint64_t id);

void publicar(Grabador& g, EntradaPublicador e);

// The channel a live output gets: bounded, so a stalled connection never holds the encoders up.
inline constexpr std::size_t capacidad_canal_salida = 4000;

}  // namespace replay::directo
