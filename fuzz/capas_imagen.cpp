// The header of an overlay's shared picture as a game reads it: any bytes, any mapping length,
// and the read never goes past the mapping, never hands back a picture that does not fit in it
// nor one that does not fit the reader's room.
// fuzz-enlaza: kestrun_plataforma
#include <cstring>
#include <vector>

#include "objetivo.hpp"
#include "plataforma/linux/capas_imagen.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    // Copied into memory of exactly that length (and aligned as a mapping is), so a read past it
    // is caught by the sanitizer.
    std::vector<std::uint32_t> mapa((largo + 3) / 4);
    if (largo) std::memcpy(mapa.data(), datos, largo);
    std::vector<std::uint32_t> destino(64);
    capas_vista v{};
    const int r = capas_leer(mapa.data(), largo, 0, &v, destino.data(), destino.size());
    FUZZ_EXIGIR(r == CAPAS_INVALIDA || r == CAPAS_OCUPADA || r == CAPAS_LEIDA || r == CAPAS_IGUAL);
    if (r == CAPAS_LEIDA && v.visible) {
        FUZZ_EXIGIR(v.ancho > 0 && v.alto > 0 && v.ancho <= CAPAS_LADO_MAXIMO && v.alto <= CAPAS_LADO_MAXIMO);
        FUZZ_EXIGIR(CAPAS_CABECERA + std::size_t{v.ancho} * v.alto * 4 <= largo);
        FUZZ_EXIGIR(std::size_t{v.ancho} * v.alto <= destino.size());
        FUZZ_EXIGIR(v.ancho_superficie > 0 && v.alto_superficie > 0);
    }
    capas_vista w{};
    const int s = capas_empezar(mapa.data(), largo, 0, &w);
    if (s == CAPAS_LEIDA && w.visible) FUZZ_EXIGIR(CAPAS_CABECERA + std::size_t{w.ancho} * w.alto * 4 <= largo);
    return 0;
}
