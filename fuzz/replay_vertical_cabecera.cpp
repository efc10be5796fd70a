// The vertical export's sequence header from any codec record, and length prefixes turned into
// start codes: no read past the input, and outputs that carry only what the input framed.
// fuzz-enlaza: kestrun_replay
#include "objetivo.hpp"
#include "replay/vertical.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace ve = replay::vertical;
    using replay::mkv::CodecVideo;
    const std::span<const std::uint8_t> e(datos, largo);
    // Each unit gains a 4-byte start code in place of a length of 2 (records) or 4 (samples).
    if (auto h = ve::cabecera_secuencia(CodecVideo::H264, e)) FUZZ_EXIGIR(h->size() <= 2 * largo);
    if (auto h = ve::cabecera_secuencia(CodecVideo::Hevc, e)) FUZZ_EXIGIR(h->size() <= 2 * largo);
    if (auto a = ve::cabecera_secuencia(CodecVideo::Av1, e)) FUZZ_EXIGIR(a->size() + 4 == largo);
    const auto sc = ve::a_codigos_inicio(e);
    FUZZ_EXIGIR(sc.size() <= largo);
    if (!sc.empty()) FUZZ_EXIGIR(sc.size() >= 4 && sc[0] == 0 && sc[1] == 0 && sc[2] == 0 && sc[3] == 1);
    return 0;
}
