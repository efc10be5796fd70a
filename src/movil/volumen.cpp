#include "movil/volumen.hpp"

#include <algorithm>

#include "idioma/idioma.hpp"

namespace movil {

namespace {

constexpr const char* kSinSalida = "El PC no tiene ninguna salida de sonido.";

nucleo::Fallo sin_salida() { return nucleo::fallo(idioma::traducir(kSinSalida)); }

nucleo::Resultado<void> fijar(plataforma::Sonido& s, double fraccion) {
    auto r = s.fijar_volumen_salida(std::clamp(fraccion, 0.0, 1.0));
    if (!r) return r.error();
    if (!*r) return sin_salida();
    return nucleo::hecho();
}

}  // namespace

nucleo::Resultado<void> fijar_volumen(plataforma::Sonido& s, double valor) {
    // A NaN never reaches the order (the reader takes JSON numbers only); clamp keeps it that way.
    return fijar(s, std::clamp(valor, 0.0, 100.0) / 100.0);
}

nucleo::Resultado<void> paso_volumen(plataforma::Sonido& s, double valor) {
    auto leida = s.leer_salida();
    if (!leida) return leida.error();
    if (!*leida) return sin_salida();
    // Above its nominal level the output comes back to it: the phone's slider ends at 100 %.
    const double ahora = (*leida)->volumen / 100.0;
    return fijar(s, ahora + std::clamp(valor, -100.0, 100.0) / 100.0);
}

nucleo::Resultado<void> alternar_mudo(plataforma::Sonido& s) {
    auto leida = s.leer_salida();
    if (!leida) return leida.error();
    if (!*leida) return sin_salida();
    auto r = s.silenciar_salida(!(*leida)->silenciada);
    if (!r) return r.error();
    if (!*r) return sin_salida();
    return nucleo::hecho();
}

}  // namespace movil
