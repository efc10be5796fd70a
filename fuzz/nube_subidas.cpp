// The cloud services' answers around an upload: OneDrive's and Dropbox's upload session bodies,
// the revision header of a Dropbox download, and a Drive search. Whatever arrives, a session is a
// non-empty text taken from the body or a sentence, and every id a search gives is a text of it.
// fuzz-enlaza: kestrun_nube
#include "nube/proveedores.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto cuerpo = fuzz::texto(datos, largo);
    namespace pv = nube::proveedores;
    for (auto lector : {pv::leer_sesion_onedrive, pv::leer_sesion_dropbox}) {
        const auto sesion = lector(cuerpo);
        if (sesion) FUZZ_EXIGIR(!sesion->empty() && sesion->size() <= cuerpo.size());
        else FUZZ_EXIGIR(!sesion.mensaje().empty());
    }
    FUZZ_EXIGIR(pv::leer_revision_dropbox(cuerpo).size() <= cuerpo.size());
    if (auto j = nucleo::json::analizar(cuerpo)) {
        std::size_t total = 0;
        for (const auto& id : pv::leer_busqueda_google(*j)) total += id.size();
        FUZZ_EXIGIR(total <= cuerpo.size());
    }
    return 0;
}
