// The sensor service's replies: any bytes give a record or nothing, never a fault, and whatever is
// read as a snapshot writes its processor part back into a snapshot that reads the same.
// fuzz-enlaza: kestrun_hw
#include "hw/sensores.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto t = fuzz::texto(datos, largo);
    (void)sensores::leer_ventiladores(t);
    (void)sensores::leer_red(t);
    (void)sensores::leer_escrituras(t);
    auto d = sensores::leer_datos(t);
    if (!d || !d->cpu) return 0;
    const std::string escrito = nucleo::json::escribir(Json{{"cpu", sensores::cpu_a_json(*d->cpu)}});
    auto otra = sensores::leer_datos(escrito);
    FUZZ_EXIGIR(otra.ok());
    FUZZ_EXIGIR(nucleo::json::escribir(sensores::cpu_a_json(*otra->cpu)) == nucleo::json::escribir(sensores::cpu_a_json(*d->cpu)));
    return 0;
}
