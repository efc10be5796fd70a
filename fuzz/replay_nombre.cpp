// A game's name made into part of a file name: never empty, never more than 80 characters, no
// character a file system refuses, no blank or dot at the end, valid text, and the same answer
// when made safe twice.
// fuzz-enlaza: kestrun_replay
#include <string>

#include "nucleo/utf8.hpp"
#include "objetivo.hpp"
#include "replay/carpeta.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string nombre(fuzz::texto(datos, largo));
    const std::string r = replay::limpiar_nombre(nombre);
    FUZZ_EXIGIR(!r.empty());
    FUZZ_EXIGIR(nucleo::utf8::es_valido(r));
    FUZZ_EXIGIR(nucleo::utf8::caracteres(r) <= 80);
    FUZZ_EXIGIR(r.find_first_of("<>:\"/\\|?*") == std::string::npos);
    for (unsigned char c : r) FUZZ_EXIGIR(c >= 0x20 && c != 0x7F);
    FUZZ_EXIGIR(r.back() != '.' && r.back() != ' ');
    FUZZ_EXIGIR(replay::limpiar_nombre(r) == r);
    return 0;
}
