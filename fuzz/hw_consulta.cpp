// The inventory rules over any pass of system facts: a profile or none, never a fault, and the
// profile always writes and reads back.
// fuzz-enlaza: kestrun_hw
#include "hw/escanear.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto j = nucleo::json::analizar(fuzz::texto(datos, largo));
    if (!j) return 0;
    auto h = hw::perfil_de_consulta(*j);
    if (!h) return 0;
    FUZZ_EXIGIR(h->monitores.empty() || std::count_if(h->monitores.begin(), h->monitores.end(),
                                                      [](const hw::Monitor& m) { return m.principal; }) >= 1);
    for (const auto& d : h->discos) FUZZ_EXIGIR(d.tipo == "NVMe" || d.tipo == "SSD" || d.tipo == "HDD");
    auto leido = nucleo::json::analizar(hw::texto_hw(*h));
    FUZZ_EXIGIR(leido);
    FUZZ_EXIGIR(hw::registro_hw(*leido));
    return 0;
}
