#pragma once
// Vertical export: the cut of a landscape clip decoded, a 9:16 window cut out where the user
// chose, scaled to 1080 × 1920 and encoded again as H.264 into a store of its own.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "nucleo/resultado.hpp"
#include "replay/almacen.hpp"
#include "replay/config_video.hpp"
#include "replay/decodificador.hpp"

namespace replay::vertical {

inline constexpr std::uint32_t kAncho = 1080;
inline constexpr std::uint32_t kAlto = 1920;
inline constexpr std::size_t kBytesCuadro = std::size_t(kAncho) * kAlto * 3 / 2;  // 3,110,400
inline constexpr std::int64_t kLimite = 6'000'000'000;                            // 600 s in 100 ns units
// Pictures beyond this on a side come from no encoder of ours; refusing them first keeps a
// foreign clip's header from sizing the buffers.
inline constexpr std::uint32_t kLadoMaximo = 8192;

// The parameter sets in the form the decoder reads in band: start-code units for H.264 and HEVC,
// the configuration OBUs for AV1. Nothing when the record is malformed.
std::optional<std::vector<std::uint8_t>> cabecera_secuencia(mkv::CodecVideo codec, std::span<const std::uint8_t> privado);
// 4-byte length-prefixed units to start-code form; stops at the first length that runs past the
// end or when fewer than 4 bytes remain.
std::vector<std::uint8_t> a_codigos_inicio(std::span<const std::uint8_t> muestra);

struct Recorte {
    std::uint32_t ancho = 0;
    std::uint32_t x = 0;
    bool operator==(const Recorte&) const = default;
};
// The 9:16 window of a W × H picture at `vertical` (0 left … 1 right).
Recorte ventana_recorte(std::uint32_t ancho, std::uint32_t alto, double vertical);
// 30 when the samples come at fewer than 46 a second, else 60 (also for a single sample).
std::uint32_t fps_de(std::span<const almacen::Muestra> muestras);

// Source positions and 8-bit weights toward the next position, to fill N outputs from S inputs.
struct Tabla {
    std::vector<std::uint32_t> indice;
    std::vector<std::uint32_t> siguiente;
    std::vector<std::uint16_t> peso;
};
Tabla tabla_escala(std::uint32_t fuente, std::uint32_t salida);

// A decoded NV12 picture: stride, buffer rows and the visible part.
struct Disposicion {
    std::uint32_t paso = 0;
    std::uint32_t filas = 0;
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
};

// The scaler's tables for one export: the crop window and the picture's visible height.
struct Escalador {
    Recorte recorte;
    std::uint32_t alto = 0;
    Tabla columnas, filas, pares, filas_croma;
};
Escalador crear_escalador(const Recorte& r, std::uint32_t alto_visible);
// Scales the crop window of `cuadro` into `destino` (kBytesCuadro bytes). The caller has checked
// the picture against the layout.
void escalar(const Escalador& e, std::span<const std::uint8_t> cuadro, const Disposicion& d, std::span<std::uint8_t> destino);

// What the step needs of the export: the clip, the cut's samples in file order, the times.
struct Entrada {
    mkv::CodecVideo codec = mkv::CodecVideo::H264;
    std::vector<std::uint8_t> privado;
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    std::vector<almacen::Muestra> muestras;
    std::int64_t inicio = 0;  // the start key frame's time
    std::int64_t fin = 0;
    double vertical = 0.5;
};
struct Recodificado {
    std::vector<almacen::Muestra> muestras;
    std::vector<std::uint8_t> descripcion;  // the encoder's output description
    std::shared_ptr<almacen::AlmacenCompartido> tienda;  // holds the samples' bytes
};

// Which decoder the step makes; tests take the decoders away.
using FabricaDecodificador = nucleo::Resultado<std::unique_ptr<editor::Decodificador>> (*)(const codificador::Descripcion&);

nucleo::Resultado<Recodificado> pasar_a_vertical(const Entrada& e, FabricaDecodificador fabrica = &editor::crear_decodificador);

}  // namespace replay::vertical
