// The rules database's manifest, its signature and key files: any text is read or refused, and
// no text forges a signature of the test key below.
// fuzz-enlaza: kestrun_savevyr_bd
#include <string>

#include "objetivo.hpp"
#include "savevyr/bd/actualizar.hpp"
#include "savevyr/bd/firma.hpp"

namespace bd = savevyr::bd_vornelle;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::string_view t = fuzz::texto(datos, largo);
    if (auto m = bd::leer_manifest(t)) {
        std::string mensaje = bd::mensaje_firmado(*m);
        FUZZ_EXIGIR(mensaje.substr(0, bd::kEtiquetaFirma.size()) == bd::kEtiquetaFirma);
        (void)bd::es_nombre_publicado(m->nombre);
        // The process has no key setting: nothing verifies.
        FUZZ_EXIGIR(!bd::firma_valida(mensaje, m->firma));
    }
    if (auto f = bd::leer_firma(t)) {
        bd::ClavePublica clave;
        clave.id = f->id;
        clave.clave.fill(0x5A);
        FUZZ_EXIGIR(!bd::verificar(clave, "mensaje", *f));
    }
    if (auto c = bd::leer_clave_publica(t)) FUZZ_EXIGIR(c->clave.size() == 32);
    return 0;
}
