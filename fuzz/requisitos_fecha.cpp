// A store's release-date text and the store's whole answer: any bytes give a date or none, and a
// date is noon UTC of a day from 1970 to 2099.
// fuzz-enlaza: kestrun_fichas
#include "fichas/requisitos.hpp"
#include "objetivo.hpp"

namespace {
void comprobar(std::uint64_t f) {
    FUZZ_EXIGIR(f % 86400 == 43200);
    FUZZ_EXIGIR(f < 4102444800u);  // 2100-01-01
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto t = fuzz::texto(datos, largo);
    if (auto f = requisitos::fecha_salida(t)) comprobar(*f);
    if (auto r = requisitos::leer_respuesta_steam(t, 570); r && r->con_salida) comprobar(r->salida);
    return 0;
}
