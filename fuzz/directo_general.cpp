// The stream's general options as the page sends them: any text is either refused or a record
// within its bounds, which written and read again gives the same record.
// fuzz-enlaza: kestrun_replay
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "replay/directo_general.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto j = nucleo::json::analizar(fuzz::texto(datos, largo));
    if (!j) return 0;
    auto g = replay::leer_general(*j);
    if (!g) {
        FUZZ_EXIGIR(!g.mensaje().empty());
        return 0;
    }
    FUZZ_EXIGIR(g->retraso <= replay::kRetrasoMaximo && g->reintentos <= replay::kReintentosMaximos);
    auto otra = replay::leer_general(Json(*g));
    FUZZ_EXIGIR(static_cast<bool>(otra));
    FUZZ_EXIGIR(*otra == *g);
    return 0;
}
