/*
 * Checks a manifest's minisign signature against the built-in public key, or the one from the
 * environment when that is set and not empty. A missing key, or a key or signature that cannot be
 * read, gives false.
 */
#include "savevyr/bd/firma.hpp"

#include "nucleo/minisign.hpp"
#include "plataforma/entorno.hpp"
#include "savevyr_bd_config.hpp"

namespace savevyr::bd_vornelle {

std::string clave_integrada() {
    if (auto v = plataforma::entorno()->variable("KESTRUN_BD_CLAVE"); v && !v->empty()) return *v;
    return kBdClave;
}

bool firma_valida(std::string_view mensaje, std::string_view firma) {
    const std::string texto_clave = clave_integrada();
    if (texto_clave.empty()) return false;
    auto clave = nucleo::minisign::leer_clave(texto_clave);
    auto f = nucleo::minisign::leer_firma(firma);
    if (!clave.ok() || !f.ok() || !f->prehash) return false;
    return nucleo::minisign::verificar(*clave, *f, mensaje).ok();
}

}  // namespace savevyr::bd_vornelle
