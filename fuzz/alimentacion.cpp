// A power supply's uevent text: any bytes give a record whose texts are valid UTF-8 and whose
// percent is within what the reader keeps.
// fuzz-enlaza: kestrun_plataforma
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"
#include "plataforma/alimentacion.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto f = plataforma::leer_uevent(fuzz::texto(datos, largo), "x");
    FUZZ_EXIGIR(!f.capacidad || (*f.capacidad >= 0 && *f.capacidad <= 1000));
    FUZZ_EXIGIR(nucleo::utf8::es_valido(f.nombre) && nucleo::utf8::es_valido(f.modelo) && nucleo::utf8::es_valido(f.fabricante));
    return 0;
}
