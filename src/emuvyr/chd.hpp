#pragma once
// Compressed disc images of version 5: the header, the compressed hunk map and the codecs CD and
// DVD images use. Images that need a parent are refused.
#include <cstdint>
#include <memory>
#include <vector>

#include "emuvyr/fuente.hpp"
#include "nucleo/resultado.hpp"

namespace emuvyr::chd {

inline constexpr std::uint32_t kHunkMaximo = 1u << 20;
inline constexpr std::uint64_t kHunksMaximos = 8'388'608;

struct Cabecera {
    std::uint32_t version = 0;
    std::uint32_t compresores[4] = {};
    std::uint64_t tamano_logico = 0;
    std::uint64_t mapa = 0;       // file offset of the hunk map
    std::uint64_t metadatos = 0;
    std::uint32_t tamano_hunk = 0;
    std::uint32_t tamano_unidad = 0;
    std::uint64_t hunks = 0;
    bool con_padre = false;
};

// The header alone, checked against the limits above and the file's length.
nucleo::Resultado<Cabecera> leer_cabecera(discos::Fuente& f);

class Imagen {
public:
    // Refused: a bad header, an image that needs a parent, a hunk map that does not decode or
    // points past the file.
    static nucleo::Resultado<std::unique_ptr<Imagen>> abrir(std::unique_ptr<discos::Fuente> f);
    const Cabecera& cabecera() const { return c_; }
    // One hunk, decompressed into `destino` (tamano_hunk bytes).
    [[nodiscard]] nucleo::Resultado<void> leer_hunk(std::uint64_t n, std::uint8_t* destino);

    struct Entrada {
        std::uint8_t tipo = 0;
        std::uint32_t largo = 0;
        std::uint64_t desplazamiento = 0;
        std::uint16_t crc = 0;
    };

private:
    Imagen(std::unique_ptr<discos::Fuente> f, Cabecera c) : f_(std::move(f)), c_(c) {}
    nucleo::Resultado<void> descomprimir(int codec, const std::uint8_t* datos, std::size_t largo, std::uint8_t* destino);
    std::unique_ptr<discos::Fuente> f_;
    Cabecera c_;
    std::vector<Entrada> mapa_;
    std::vector<std::uint8_t> comprimido_;
    bool comprobar_crc_ = true;
};

}  // namespace emuvyr::chd
