// The script web app's answer to an envelope: any body is success exactly when it is a JSON
// object whose "ok" is true; otherwise a failure text, never an empty one.
// fuzz-enlaza: kestrun_contribuir
#include <string>

#include "contribuir/servidor.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto cuerpo = fuzz::texto(datos, largo);
    const auto r = contribuir::respuesta_script(cuerpo);
    auto j = nucleo::json::analizar(cuerpo);
    bool ok = false;
    if (j && j->is_object())
        if (auto it = j->find("ok"); it != j->end()) ok = it->is_boolean() && it->get<bool>();
    FUZZ_EXIGIR(ok == !r.has_value());
    if (r) FUZZ_EXIGIR(!r->empty() || (j && j->is_object() && j->contains("error")));
    return 0;
}
