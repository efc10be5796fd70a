// The key headers of a ".reg" file a copy brings back: any bytes give an answer, and an answer of
// "inside" never coexists with a header line that names another key.
// fuzz-enlaza: kestrun_savevyr
#include <string>

#include "objetivo.hpp"
#include "savevyr/seguro.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto bytes = fuzz::texto(datos, largo);
    const std::string esperada = "HKEY_CURRENT_USER\\Software\\Estudio\\Juego";
    bool dentro = savevyr::seguro::cabeceras_reg_dentro(bytes, esperada);
    // Appending a header of a sibling key on a line of its own always makes it refused.
    for (const char* fin : {"\r", "\n", "\r\n"}) {
        std::string mas = std::string(bytes) + fin + "[HKEY_CURRENT_USER\\Software\\Estudio\\Otro]" + fin;
        if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xFE)
            FUZZ_EXIGIR(!savevyr::seguro::cabeceras_reg_dentro(mas, esperada));
    }
    (void)dentro;
    return 0;
}
