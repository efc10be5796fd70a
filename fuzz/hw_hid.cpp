// A HID report descriptor from a device: any bytes give at most one top-level collection per
// collection item read.
// fuzz-enlaza: kestrun_plataforma
#include "objetivo.hpp"
#include "plataforma/inventario.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto usos = plataforma::usos_hid(fuzz::texto(datos, largo));
    // Each collection takes at least two bytes.
    FUZZ_EXIGIR(usos.size() <= largo / 2);
    return 0;
}
