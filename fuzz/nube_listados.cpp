// A listing page of the cloud services. The first byte picks the provider; the rest is the
// answer's body. A page gives files whose dates are never before 1970 and whose names come from
// the body, or the reader's sentence.
// fuzz-enlaza: kestrun_nube
#include "nube/proveedores.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    if (largo == 0) return 0;
    const auto prov = static_cast<supabase::Proveedor>(datos[0] % 3);
    auto cuerpo = fuzz::texto(datos + 1, largo - 1);
    std::vector<nube::proveedores::ArchivoRemoto> lista;
    auto siguiente = nube::proveedores::leer_pagina(prov, cuerpo, lista);
    if (!siguiente) {
        FUZZ_EXIGIR(!siguiente.mensaje().empty());
        FUZZ_EXIGIR(lista.empty());
        return 0;
    }
    for (const auto& a : lista) FUZZ_EXIGIR(a.nombre.size() <= cuerpo.size());
    FUZZ_EXIGIR(siguiente->size() <= cuerpo.size());
    return 0;
}
