// A /proc/<pid>/stat line: any bytes give the fields or nothing, and a line is read the same
// whatever follows the start time.
// fuzz-enlaza: kestrun_plataforma
#include <string>

#include "objetivo.hpp"
#include "plataforma/linux/stat.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    auto s = plataforma::linux_stat::leer_stat(texto);
    if (s) {
        FUZZ_EXIGIR(texto.find(')') != std::string_view::npos);
        auto mas = plataforma::linux_stat::leer_stat(std::string(texto) + " 7 8 9\n");
        FUZZ_EXIGIR(mas && mas->inicio == s->inicio && mas->padre == s->padre && mas->estado == s->estado);
    }
    return 0;
}
