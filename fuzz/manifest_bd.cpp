// The rules database's manifest and its signature: any text is read or refused, and no text
// verifies without a key setting.
// fuzz-enlaza: kestrun_savevyr_bd
#include <string>

#include "objetivo.hpp"
#include "savevyr/bd/actualizar.hpp"
#include "savevyr/bd/firma.hpp"

namespace bdv = savevyr::bd_vornelle;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::string_view t = fuzz::texto(datos, largo);
    if (auto m = bdv::leer_manifest(t)) {
        std::string mensaje = bdv::mensaje_firmado(*m);
        FUZZ_EXIGIR(mensaje.substr(0, bdv::kEtiquetaFirma.size()) == bdv::kEtiquetaFirma);
        (void)bdv::es_nombre_publicado(m->nombre);
        // The process has no key setting: nothing verifies.
        FUZZ_EXIGIR(!bdv::firma_valida(mensaje, m->firma));
    }
    return 0;
}
