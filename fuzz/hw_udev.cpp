// A udev database entry: any text gives its properties, and the memory slots read from them
// each have a size.
// fuzz-enlaza: kestrun_plataforma
#include "objetivo.hpp"
#include "plataforma/inventario.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto p = plataforma::propiedades_udev(fuzz::texto(datos, largo));
    for (const auto& [k, v] : p) FUZZ_EXIGIR(!k.empty() && k.find('=') == std::string::npos && k.find('\n') == std::string::npos);
    auto m = plataforma::modulos_udev(p);
    FUZZ_EXIGIR(m.size() <= p.size());
    for (const auto& d : m) FUZZ_EXIGIR(d.bytes > 0);
    return 0;
}
