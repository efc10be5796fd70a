// The firmware's SMBIOS structure table: any bytes give the memory devices it holds whole, each
// with a size, and never more devices than the table has room for.
// fuzz-enlaza: kestrun_plataforma
#include "objetivo.hpp"
#include "plataforma/inventario.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto m = plataforma::modulos_smbios(fuzz::texto(datos, largo));
    FUZZ_EXIGIR(m.size() * 0x17 <= largo);
    for (const auto& d : m) FUZZ_EXIGIR(d.bytes > 0);
    return 0;
}
