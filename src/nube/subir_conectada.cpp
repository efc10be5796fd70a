// One whole file put into the main account's cloud folder, on that slot's cached session.
#include "nube/nube.hpp"

namespace nube {

Resultado<void> subir_a_nube_conectada(Estado& nube, std::string_view nombre, std::string_view bytes) {
    return con_sesion(nube, Ranura::principal, [&](proveedores::Sesion& s) {
        proveedores::LectorTexto lector(bytes);
        return proveedores::subir(s, nombre, lector, bytes.size());
    });
}

}  // namespace nube
