// The relay's messages of any shape: an alert is Kick's, with its id prefixed, a known kind and a
// count from 1 to 1,000,000.
// fuzz-enlaza: kestrun_replay_directo
#include <string>

#include "objetivo.hpp"
#include "replay/directo/alertas_vivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace al = replay::alertas;
    const auto a = al::leer_relevo(fuzz::texto(datos, largo));
    if (a) {
        FUZZ_EXIGIR(a->plataforma == "kick" && a->id.starts_with("kick:"));
        FUZZ_EXIGIR(a->cantidad >= 1 && a->cantidad <= 1'000'000 && a->tipo <= 3);
    }
    return 0;
}
