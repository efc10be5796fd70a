// A camera frame as the device hands it over: any bytes, described as a YUYV or MJPG frame of a
// small size, are converted to BGRA of exactly that size or dropped, never read past their end.
// fuzz-enlaza: kestrun_replay
#include <vector>

#include "objetivo.hpp"
#include "plataforma/camaras.hpp"
#include "replay/camaras_escena.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    if (largo < 4) return 0;
    // The first bytes describe the frame; the rest is what the device delivered.
    plataforma::CuadroCamara c;
    c.codigo = datos[0] & 1 ? plataforma::kMjpg : plataforma::kYuyv;
    c.ancho = 1u + datos[1] % 64;
    c.alto = 1u + datos[2] % 64;
    c.paso = c.ancho * 2 + datos[3] % 8;
    // Copied so the address checker sees the exact end.
    const std::vector<std::uint8_t> cuerpo(datos + 4, datos + largo);
    c.datos = cuerpo.empty() ? datos : cuerpo.data();
    c.bytes = cuerpo.size();
    std::vector<std::uint8_t> bgra(5, 7);
    if (replay::escena::convertir_cuadro(c, bgra)) {
        FUZZ_EXIGIR(bgra.size() == std::size_t(c.ancho) * c.alto * 4);
        for (std::size_t i = 3; i < bgra.size(); i += 4) FUZZ_EXIGIR(bgra[i] == 255);
    } else {
        FUZZ_EXIGIR(bgra == std::vector<std::uint8_t>(5, 7));
    }
    return 0;
}
