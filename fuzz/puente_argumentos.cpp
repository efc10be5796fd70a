// The bridge's argument check: the first byte picks a declared command, the rest is the call's
// arguments as JSON. A call let through holds every argument that is not optional, a refusal
// says why in valid text, and the same call is judged the same way twice.
// fuzz-enlaza: kestrun_puente
#include <string>

#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"
#include "puente/formas_comprobar.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace pf = puente::formas;
    if (largo < 1) return 0;
    const auto& d = pf::declaradas();
    if (d.comandos.empty()) return 0;
    const auto& firma = d.comandos[datos[0] % d.comandos.size()];
    auto argumentos = nucleo::json::analizar(fuzz::texto(datos + 1, largo - 1));
    if (!argumentos) return 0;

    const auto r = pf::rechazo_argumentos(d, firma, *argumentos);
    FUZZ_EXIGIR(r == pf::rechazo_argumentos(d, firma, *argumentos));
    if (r) {
        FUZZ_EXIGIR(!r->empty());
        FUZZ_EXIGIR(nucleo::utf8::es_valido(*r));
        return 0;
    }
    for (const auto& a : firma.argumentos) {
        if (a.opcional) continue;
        FUZZ_EXIGIR(argumentos->is_object() && argumentos->contains(a.clave));
    }
    return 0;
}
