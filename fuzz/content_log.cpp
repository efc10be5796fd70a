// The end of the Steam client's download log: any bytes give at most one rate line, with a rate
// read from its text and an age taken from its own time, and a start of update that is never in
// the future.
// fuzz-enlaza: kestrun_tiendas
#include <cmath>
#include <string>

#include "objetivo.hpp"
#include "tiendas/steam_estados.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view t = fuzz::texto(datos, largo);
    const std::int64_t ahora = *tiendas::steam::segundos_locales("2024-05-01 10:00:00");
    if (auto tasa = tiendas::steam::tasa_del_log(t, ahora)) {
        FUZZ_EXIGIR(t.find("] Current download rate: ") != std::string_view::npos);
        // Years run from 0 to 9999: the age stays far inside 64 bits.
        FUZZ_EXIGIR(std::llabs(tasa->antiguedad) < 400'000'000'000LL);
    }
    for (const char* app : {"730", "1"}) {
        auto inicio = tiendas::steam::inicio_del_log(t, app, ahora);
        FUZZ_EXIGIR(inicio.segundos >= 0);
        if (inicio.segundos > 0 || inicio.bytes != 0)
            FUZZ_EXIGIR(t.find(std::string("] AppID ") + app + " update started : download ") != std::string_view::npos);
    }
    return 0;
}
