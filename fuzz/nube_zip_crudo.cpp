// A downloaded copy's central directory, read to rewrite its index without the zip library: any
// bytes give a directory or none, never a read outside them, and a directory read keeps every
// record inside the bytes before it.
// fuzz-enlaza: kestrun_nube
#include "nube/zip_crudo.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto bytes = fuzz::texto(datos, largo);
    const nube::zip_crudo::Leer leer = [&](std::uint64_t desde, std::size_t n, std::string& salida) {
        if (desde > bytes.size() || bytes.size() - desde < n) return false;
        salida.assign(bytes.substr(static_cast<std::size_t>(desde), n));
        return true;
    };
    if (auto d = nube::zip_crudo::leer_directorio(leer, bytes.size())) {
        FUZZ_EXIGIR(d->inicio <= bytes.size());
        for (const auto& r : d->registros) {
            FUZZ_EXIGIR(r.local < d->inicio);
            FUZZ_EXIGIR(r.crudo.size() >= 46 + r.nombre.size());
        }
    }
    if (auto e = nube::zip_crudo::entrada_unica(bytes)) FUZZ_EXIGIR(e->local.size() + e->central.size() <= bytes.size());
    return 0;
}
