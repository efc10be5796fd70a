#pragma once
// Which encoders an encoder setting may open, in the order they are tried, and how its rate
// control, key-frame interval and latency map onto whatever encoder opens.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "replay/codificador.hpp"

namespace replay::editor {

using codificador::Codec;
using codificador::Dispositivo;

// Set for good once the TV's live playback wants short key-frame intervals; encoders opened with
// low latency afterwards make a key frame every half second.
extern std::atomic<std::uint8_t> gop_corto;

// One encoder to try: libavcodec's name and, for a hardware one, the device it runs on.
struct Candidato {
    std::string nombre;
    std::optional<std::uint64_t> grafica;
    bool operator==(const Candidato&) const = default;
};

// The codec's encoders of the machine's list: hardware ones (of one device when `grafica` is
// given, else of every device in the host's order) or the software ones.
std::vector<Candidato> buscar_codificador(Codec codec, bool hardware, std::optional<std::uint64_t> grafica = std::nullopt);
// The graphics devices that encode: (PCI number, name), in the host's order.
std::vector<std::pair<std::uint64_t, std::string>> adaptadores();
// The candidates of a device choice, in the order they are tried. With the automatic choice and
// a preferred device, every device's encoders follow the preferred one's when the machine has
// fewer than two devices (the same encoder may come twice; it is simply tried again).
std::vector<Candidato> candidatos(Codec codec, const Dispositivo& d, std::optional<std::uint64_t> preferida);

// The tuning knobs of an encoder. Each may be refused by the encoder that is being set up.
enum class Propiedad : std::uint8_t {
    ModoControl,       // 0 constant bit rate, 1 peak-constrained variable, 3 constant quality
    Qp,
    QpPorTipo,         // qp in each of the three low 16-bit fields
    BitrateMedio,
    BitrateMaximo,
    Buffer,
    CalidadVelocidad,  // 0..100, higher is slower and better
    Cabac,
    Gop,
    BFrames,
    BajaLatencia,
};
class ApiCodec {
public:
    virtual ~ApiCodec() = default;
    // false when the encoder refuses the value; the reason goes to `error`.
    virtual bool poner(Propiedad p, std::uint64_t valor, std::string& error) = 0;
};

// Frames between key frames for these settings; `calidad` tells that the encoder serves a live
// quality.
std::uint32_t intervalo_clave(const AjustesCodificador& a, bool calidad);
// Applies the settings, every value best-effort: a refused quality mode falls back to the bit-rate
// modes, a refused quantizer is logged ("el codificador no admite el QP …").
void aplicar_ajustes(ApiCodec& api, const AjustesCodificador& a, bool calidad);

// An encoder opened on its own (the vertical export's): the device choice's first candidate that
// opens, with a new, empty output description slot.
struct CodificadorAbierto {
    EstadoCodificador estado;
    std::shared_ptr<CeldaCompartida> celda;
};
nucleo::Resultado<CodificadorAbierto> abrir_codificador(const AjustesCodificador& a);
// Ends the stream: whatever the encoder still holds is dropped.
void parar_transformacion(EstadoCodificador& e);

}  // namespace replay::editor

namespace replay::video {

// A hardware encoder of the format ("h264", "hevc" or "av1") accepts a 1920×1080 configuration.
bool probar_codificador(std::string_view formato);

}  // namespace replay::video
