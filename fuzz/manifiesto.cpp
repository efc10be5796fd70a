// The update manifest as a download site serves it. Whatever arrives, the reader answers, and a
// manifest it accepts has a plain version and, for each platform, an address and a signature.
// fuzz-enlaza: kestrun_nucleo
// fuzz-compila: src/app/manifiesto.cpp
#include "app/manifiesto.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto m = app::actualizar::leer_manifiesto(fuzz::texto(datos, largo));
    if (!m) {
        FUZZ_EXIGIR(!m.mensaje().empty());
        return 0;
    }
    FUZZ_EXIGIR(!m->version.empty() && m->version.size() <= 64);
    FUZZ_EXIGIR(m->version.find_first_of(" /\\\n") == std::string::npos);
    FUZZ_EXIGIR(!m->plataformas.empty());
    for (const auto& [clave, p] : m->plataformas) FUZZ_EXIGIR(!p.url.empty() && !p.firma.empty());
    return 0;
}
