#pragma once
// Decoders for the codecs the capture writes (H.264, HEVC, AV1), giving NV12 pictures: what the
// instant replay inside the stream and the decoder probe need of a stored clip.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "nucleo/resultado.hpp"
#include "replay/codificador.hpp"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace replay::codificador {

// What `EstadoCodificador::motor->descripcion()` serialised: codec, size and extradata.
struct Descripcion {
    Codec codec = Codec::H264;
    std::uint32_t ancho = 0;
    std::uint32_t alto = 0;
    std::vector<std::uint8_t> extra;
};
// Fails on a truncated or inconsistent text and on a codec the capture never writes.
nucleo::Resultado<Descripcion> leer_descripcion(std::span<const std::uint8_t> bytes);

}  // namespace replay::codificador

namespace replay::editor {

struct ImagenNv12 {
    std::int64_t tiempo = 0;  // 100 ns units, as the sample that carried it
    std::uint32_t ancho = 0, alto = 0;
    std::vector<std::uint8_t> y, uv;  // tightly packed: steps of `ancho`
};

class Decodificador {
public:
    Decodificador() = default;
    ~Decodificador();
    Decodificador(const Decodificador&) = delete;
    Decodificador& operator=(const Decodificador&) = delete;

    // Output frame size chosen by `elegir_salida_nv12`; 0 before.
    std::uint32_t ancho = 0, alto = 0;

private:
    friend nucleo::Resultado<std::unique_ptr<Decodificador>> crear_decodificador(const codificador::Descripcion&);
    friend nucleo::Resultado<void> elegir_salida_nv12(Decodificador&);
    friend nucleo::Resultado<void> decodificar(Decodificador&, std::span<const std::uint8_t>, std::int64_t);
    friend nucleo::Resultado<void> fin_de_decodificacion(Decodificador&);
    friend nucleo::Resultado<struct Salida> recibir_imagen(Decodificador&);
    AVCodecContext* ctx_ = nullptr;
    AVFrame* cuadro_ = nullptr;
    AVPacket* paquete_ = nullptr;
    SwsContext* conversor_ = nullptr;
    int formato_ = -1;  // the decoder's own pixel format the converter was made for
};

// h264, hevc or libdav1d for the description's codec; the size is a hint until pictures arrive.
nucleo::Resultado<std::unique_ptr<Decodificador>> crear_decodificador(const codificador::Descripcion& d);
// Sets the NV12 output for the decoder's current pixel format and records the frame size.
// Fails when that format cannot become NV12. Called again after a format change.
nucleo::Resultado<void> elegir_salida_nv12(Decodificador& d);
nucleo::Resultado<void> decodificar(Decodificador& d, std::span<const std::uint8_t> muestra, std::int64_t tiempo);
// No more samples: the pictures the decoder still holds come out through `recibir_imagen`.
nucleo::Resultado<void> fin_de_decodificacion(Decodificador& d);

struct Salida {
    enum Tipo { Imagen, NecesitaEntrada, CambioDeFormato } tipo = NecesitaEntrada;
    std::optional<ImagenNv12> imagen;
};
// One picture; `CambioDeFormato` when its size or format differs from the chosen output (the
// picture waits: call `elegir_salida_nv12` and ask again).
nucleo::Resultado<Salida> recibir_imagen(Decodificador& d);

// Whether a decoder for the codec can be made at 1920 × 1080.
bool probar_decodificador(codificador::Codec codec);

}  // namespace replay::editor

namespace replay {

// Whether this machine can play AV1 clips: libdav1d opens at 1920 × 1080.
bool hay_av1();

}  // namespace replay
