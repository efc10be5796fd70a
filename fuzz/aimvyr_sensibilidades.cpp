// The games' sensitivity rules on any bytes, decoded as a settings file is: each rule gives
// nothing or a number, never a crash; the rounded rules give values at a thousandth.
// fuzz-enlaza: kestrun_nucleo
// fuzz-compila: src/aimvyr/sensibilidades.cpp
#include <cmath>

#include "aimvyr/sensibilidades.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string texto = aimvyr::decodificar(fuzz::texto(datos, largo));
    for (auto regla : {aimvyr::sens_cs2, aimvyr::sens_rust, aimvyr::sens_valorant, aimvyr::sens_thefinals,
                       aimvyr::sens_fortnite, aimvyr::sens_fortnite_vertical, aimvyr::sens_tarkov, aimvyr::sens_apex,
                       aimvyr::sens_cod})
        (void)regla(texto);
    for (auto redondeada : {aimvyr::sens_r6, aimvyr::sens_marvelrivals}) {
        const auto v = redondeada(texto);
        if (v && std::isfinite(*v) && std::fabs(*v) < 1e9) FUZZ_EXIGIR(std::fabs(*v * 1000 - std::round(*v * 1000)) < 1e-3);
    }
    return 0;
}
