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

namespace replay::directo {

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
    // Behind a stream delay: a stop asked for lets the publisher send what the relay hands it, so
    // only leaving the registry ends it.
    bool retrasada = false;
};

// The output is in the registry and has not been asked to end.
bool salida_registrada(Grabador& g, const std::string& plataforma, std::uint64_t id);
// The output is in the registry, even when asked to end (a delayed one still sending).
bool salida_presente(Grabador& g, const std::string& plataforma, std::uint64_t id);

void publicar(Grabador& g, EntradaPublicador e);

// The channel a live output gets: bounded, so a stalled connection never holds the encoders up.
inline constexpr std::size_t capacidad_canal_salida = 4000;

}  // namespace replay::directo
