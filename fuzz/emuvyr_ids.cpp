// emuvyr_ids.json as the emulated-game scan reads it: any text is a table or refused, a table
// written back reads as the same table, and the moved-file table built from it answers every
// path without fault.
// fuzz-enlaza: kestrun_emuvyr
#include "emuvyr/movidos.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    auto r = emuvyr::movidos::leer_ids(texto);
    if (!r) {
        FUZZ_EXIGIR(!r.mensaje().empty());
        return 0;
    }
    auto otra = emuvyr::movidos::leer_ids(emuvyr::movidos::escribir_ids(*r));
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(*otra == *r);
    for (const auto& m : emuvyr::movidos::tabla_movidos(*r)) {
        FUZZ_EXIGIR(m.prefijo.ends_with("."));
        FUZZ_EXIGIR(r->count(m.clave) == 1);
    }
    return 0;
}
