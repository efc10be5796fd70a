// A result image as the page sends it, in Base64: any text is bytes or one of the decoder's four
// sentences, and the bytes written back in the standard alphabet with padding give the same text.
// fuzz-enlaza: kestrun_nucleo
#include <string>

#include "nucleo/base64.hpp"
#include "objetivo.hpp"

namespace {

std::string codificar(const std::string& b) {
    static constexpr char kAlfabeto[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string t;
    for (std::size_t i = 0; i < b.size(); i += 3) {
        std::uint32_t v = static_cast<std::uint32_t>(static_cast<unsigned char>(b[i])) << 16;
        if (i + 1 < b.size()) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[i + 1])) << 8;
        if (i + 2 < b.size()) v |= static_cast<unsigned char>(b[i + 2]);
        t += kAlfabeto[(v >> 18) & 63];
        t += kAlfabeto[(v >> 12) & 63];
        t += i + 1 < b.size() ? kAlfabeto[(v >> 6) & 63] : '=';
        t += i + 2 < b.size() ? kAlfabeto[v & 63] : '=';
    }
    return t;
}

bool empieza(const std::string& t, const char* p) { return t.rfind(p, 0) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    auto r = nucleo::decodificar_base64(texto);
    if (!r) {
        const std::string& m = r.mensaje();
        FUZZ_EXIGIR(empieza(m, "Invalid symbol ") || empieza(m, "Invalid input length: ") ||
                    empieza(m, "Invalid last symbol ") || m == "Invalid padding");
        return 0;
    }
    FUZZ_EXIGIR(codificar(*r) == texto);
    return 0;
}
