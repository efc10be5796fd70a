// One sample point or one sensor row as the live view's event and the stress files carry them:
// any text is a record or an error, and a record written out reads back to the same text with
// every value finite or null.
// fuzz-enlaza: kestrun_bench
#include <cmath>

#include "bench/estres_resultado.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

namespace {

template <class T>
void ida_y_vuelta(std::string_view texto) {
    auto r = nucleo::json::registro_de_texto<T>(texto);
    if (!r) {
        FUZZ_EXIGIR(!r.mensaje().empty());
        return;
    }
    const Json escrito = *r;
    for (const auto& [clave, v] : escrito.items()) FUZZ_EXIGIR(!v.is_number_float() || std::isfinite(v.template get<double>()));
    auto otra = nucleo::json::a_registro<T>(escrito);
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(Json(*otra).dump() == escrito.dump());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    ida_y_vuelta<bench::Punto>(texto);
    ida_y_vuelta<bench::Fila>(texto);
    return 0;
}
