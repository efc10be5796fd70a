// The PC's own battery from a power-supply tree as the kernel lists it: the input, cut at NUL
// bytes, is the uevent of a battery and of a mains adapter. Any bytes give no battery or one whose
// level is a percent, with time left only on battery and charging only with power coming in.
// fuzz-enlaza: kestrun_plataforma
// fuzz-compila: src/hud/energia.cpp
#include <array>

#include "carpeta.hpp"
#include "hud/energia.hpp"
#include "objetivo.hpp"
#include "plataforma/alimentacion.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto& raiz = fuzz::carpeta("energia_equipo", {"sys/class/power_supply/BAT0", "sys/class/power_supply/AC"});
    static const std::array<const char*, 2> kArchivos = {"sys/class/power_supply/BAT0/uevent", "sys/class/power_supply/AC/uevent"};
    fuzz::repartir(raiz, kArchivos, fuzz::texto(datos, largo));
    const auto e = hud::estado_energia(plataforma::alimentacion_linux(raiz)->fuentes());
    if (!e) return 0;
    FUZZ_EXIGIR(e->nivel <= 100);
    FUZZ_EXIGIR(!e->minutos || !e->enchufado);
    FUZZ_EXIGIR(!e->cargando || e->enchufado);
    return 0;
}
