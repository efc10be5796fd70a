// The still image's Base64: what decodes is three bytes for every four characters less the
// padding, and encoding the bytes again gives back the very text (only the canonical form passes).
// fuzz-enlaza: kestrun_replay
#include <string>

#include "objetivo.hpp"
#include "replay/clips_carpeta.hpp"

namespace {
std::string codificar(const std::string& b) {
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string r;
    for (std::size_t i = 0; i < b.size(); i += 3) {
        std::uint32_t n = static_cast<std::uint8_t>(b[i]) << 16;
        if (i + 1 < b.size()) n |= static_cast<std::uint8_t>(b[i + 1]) << 8;
        if (i + 2 < b.size()) n |= static_cast<std::uint8_t>(b[i + 2]);
        r += a[(n >> 18) & 63];
        r += a[(n >> 12) & 63];
        r += i + 1 < b.size() ? a[(n >> 6) & 63] : '=';
        r += i + 2 < b.size() ? a[n & 63] : '=';
    }
    return r;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string texto(fuzz::texto(datos, largo));
    auto r = replay::decodificar_base64(texto);
    if (!r) return 0;
    FUZZ_EXIGIR(r->size() <= texto.size() / 4 * 3);
    FUZZ_EXIGIR(codificar(*r) == texto);
    return 0;
}
