// emuvyr_abiertos.json as the emulator sessions read it: any text is a list of sessions or
// refused, and a list written back reads as the same list.
// fuzz-enlaza: kestrun_emuvyr
#include "emuvyr/abiertos.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    auto r = emuvyr::leer_abiertos_texto(texto);
    if (!r) {
        FUZZ_EXIGIR(!r.mensaje().empty());
        return 0;
    }
    auto otra = emuvyr::leer_abiertos_texto(emuvyr::escribir_abiertos(*r));
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(*otra == *r);
    return 0;
}
