// The sensor service's reply to a fan request as a test uses it: whatever the service writes, a
// refusal is one of the test's sentences and a hold reports a duty the fans can take.
// fuzz-enlaza: kestrun_bench kestrun_hw
#include <set>
#include <string>

#include "bench/estres_ventiladores.hpp"
#include "hw/sensores.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    static const std::set<std::string> kFrases = {
        "Tu placa no deja mover sus ventiladores desde Kestrun",
        "Cierra el juego antes de pasar la prueba",
        "No se ve ningún ventilador conectado a la placa",
        "No se han podido poner los ventiladores: prueba otra vez o pásala en automático",
    };
    auto r = sensores::leer_ventiladores(fuzz::texto(datos, largo));
    if (!r) return 0;
    if (r->ok) {
        const int puesto = r->porcentaje.value_or(50);
        FUZZ_EXIGIR(puesto >= 0 && puesto <= 255);
    } else {
        FUZZ_EXIGIR(kFrases.count(bench::estres::frase_ventiladores(r->error).mensaje) == 1);
    }
    return 0;
}
