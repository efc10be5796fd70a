// Executables and icon images from outside: any bytes give an icon of exactly 128 × 128 or
// nothing, never a read outside what was given.
// fuzz-enlaza: kestrun_nucleo
// fuzz-compila: src/biblioteca/icono_pe.cpp
#include "biblioteca/icono_pe.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    if (auto img = biblioteca::icono_pe::icono_de_ejecutable(biblioteca::icono_pe::leer_de_memoria(texto))) {
        FUZZ_EXIGIR(img->ancho == 128 && img->alto == 128);
        FUZZ_EXIGIR(img->rgba.size() == 128u * 128u * 4u);
        FUZZ_EXIGIR(biblioteca::icono_pe::codificar_png(*img).has_value());
    }
    // The same bytes as an icon image alone (a DIB or a PNG).
    if (auto img = biblioteca::icono_pe::decodificar_icono(texto)) {
        FUZZ_EXIGIR(img->ancho > 0 && img->ancho <= biblioteca::icono_pe::kLadoMaximo);
        FUZZ_EXIGIR(img->alto > 0 && img->alto <= biblioteca::icono_pe::kLadoMaximo);
        FUZZ_EXIGIR(img->rgba.size() == std::size_t{img->ancho} * img->alto * 4);
    }
    return 0;
}
