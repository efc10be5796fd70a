#pragma once
// The encoders' inputs from one desktop capture: per target size, a BGRA → NV12 scaler and a
// ring of eight frames used in turn, so a frame handed to an encoder is written again only
// eight frames later. This host encodes from memory; the scaler is libswscale's.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "nucleo/resultado.hpp"
#include "replay/codificador.hpp"
#include "replay/composicion.hpp"

struct SwsContext;

namespace replay::video {

inline constexpr std::size_t kSuperficies = 8;

// A captured desktop frame.
struct FuenteBgra {
    const std::uint8_t* datos = nullptr;
    int paso = 0;
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    std::uint32_t formato = 87;  // the capture's pixel format; a change rebuilds the scalers
};

struct Nv12 {
    std::vector<std::uint8_t> y, uv;
};

struct EntradaSuperficies {
    EntradaSuperficies() = default;
    ~EntradaSuperficies();
    EntradaSuperficies(const EntradaSuperficies&) = delete;
    EntradaSuperficies& operator=(const EntradaSuperficies&) = delete;
    SwsContext* escalador = nullptr;
    std::array<Nv12, kSuperficies> superficies;
    std::uint64_t uso = 0;
    std::uint32_t ancho = 0, alto = 0;
    std::uint32_t fuente_ancho = 0, fuente_alto = 0, fuente_formato = 0;
    escena::Banda banda;  // where the source lands in the frame
    Nv12 intermedio;      // the scaled picture before it is placed between its bands
};

// Keyed by target (width, height).
using Pool = std::map<std::pair<std::uint32_t, std::uint32_t>, std::unique_ptr<EntradaSuperficies>>;

// The source scaled, its shape kept and centred between black bands, into the next frame of the ring for that size; valid until the ring comes
// round to it again or the entry is rebuilt.
nucleo::Resultado<codificador::CuadroNv12> copia_escalada(Pool& pool, const FuenteBgra& fuente, std::uint32_t ancho,
                                                          std::uint32_t alto);
// A blank (black) frame of that size, for scenes that failed to paint.
nucleo::Resultado<codificador::CuadroNv12> copia_de_lienzo(Pool& lienzos, std::uint32_t ancho, std::uint32_t alto);

}  // namespace replay::video

namespace replay::editor {
// End of stream: every frame the encoder still holds goes where its outputs go.
[[nodiscard]] nucleo::Resultado<void> vaciar_codificador(EstadoCodificador& e, almacen::AlmacenCompartido& almacen,
                                                        codificador::CeldaCompartida& celda);
}  // namespace replay::editor
