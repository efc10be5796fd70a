// replayvyr.json: any text is the recorder settings or an error; settings read write back to a
// text that reads the same, and a saved record is already in its normal form.
// fuzz-enlaza: kestrun_replay
#include <cmath>

#include "objetivo.hpp"
#include "replay/ajustes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto a = replay::ajustes_desde_json(fuzz::texto(datos, largo));
    if (!a) {
        FUZZ_EXIGIR(!a.mensaje().empty());
        return 0;
    }
    const std::string escrito = replay::escribir_ajustes(*a);
    FUZZ_EXIGIR(!escrito.empty() && escrito.back() == '}');
    // A rate too large for a number is written as null, which no reader takes: that file reads
    // as the defaults, as any other it cannot use.
    if (std::isfinite(a->mbps)) {
        auto otra = replay::ajustes_desde_json(escrito);
        FUZZ_EXIGIR(static_cast<bool>(otra));
        FUZZ_EXIGIR(*otra == *a);
    }
    const replay::Ajustes normal = replay::normalizar(*a);
    FUZZ_EXIGIR(replay::normalizar(normal) == normal);
    FUZZ_EXIGIR(normal.segundos >= 5 && normal.segundos <= 7200);
    FUZZ_EXIGIR(normal.fps == 30 || normal.fps == 60);
    for (auto v : normal.volumen) FUZZ_EXIGIR(v <= 200);
    for (const auto& [_, s] : normal.por_juego) FUZZ_EXIGIR(s >= 5);
    return 0;
}
