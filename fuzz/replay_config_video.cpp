// The codec records and sample conversion over any bytes: no read past the input, records that
// carry what they were built from, and conversions that never grow past their framing.
// fuzz-enlaza: kestrun_replay
#include <algorithm>

#include "objetivo.hpp"
#include "replay/config_video.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace mk = replay::mkv;
    const std::span<const std::uint8_t> e(datos, largo);
    std::size_t total = 0;
    for (const auto& u : mk::partir_nal(e)) {
        FUZZ_EXIGIR(!u.empty());
        FUZZ_EXIGIR(u.data() >= e.data() && u.data() + u.size() <= e.data() + e.size());
        total += u.size();
    }
    FUZZ_EXIGIR(total <= largo);
    for (bool hevc : {false, true}) FUZZ_EXIGIR(mk::a_longitudes(e, hevc).size() <= largo + largo / 3 * 4 + 4);
    FUZZ_EXIGIR(mk::quitar_delimitadores(e).size() <= largo);
    if (auto avc = mk::config_avc(e)) {
        FUZZ_EXIGIR(avc->size() >= 11 && (*avc)[0] == 1);
    }
    if (auto hv = mk::config_hevc(e)) FUZZ_EXIGIR(hv->size() >= 23 && (*hv)[0] == 1);
    if (auto av = mk::config_av1(e)) {
        FUZZ_EXIGIR(av->size() == largo + 4);
        FUZZ_EXIGIR(std::equal(e.begin(), e.end(), av->begin() + 4));
    }
    (void)mk::pista_desde_descripcion(e, nullptr);
    return 0;
}
