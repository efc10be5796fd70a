// Window titles of the characters scan: any UTF-16 units give valid UTF-8 of at most 255 units'
// worth, and a character's name and class are never empty.
// fuzz-enlaza: kestrun_fichas
#include "fichas/personajes_escaneo.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::u16string titulo;
    for (std::size_t i = 0; i + 1 < largo; i += 2)
        titulo.push_back(static_cast<char16_t>(datos[i] | (datos[i + 1] << 8)));
    const std::string t = personajes::titulo_utf8(titulo);
    FUZZ_EXIGIR(nucleo::utf8::es_valido(t));
    FUZZ_EXIGIR(nucleo::utf8::caracteres(t) <= 255);
    if (auto p = personajes::personaje_de_titulo(t)) {
        FUZZ_EXIGIR(!p->first.empty());
        FUZZ_EXIGIR(!p->second.empty());
    }
    return 0;
}
