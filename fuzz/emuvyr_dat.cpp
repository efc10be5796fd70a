// The names databases' DAT reader: any text adds entries under non-empty keys only, serials
// normalized as the matching expects, and never reads past a line.
// fuzz-enlaza: kestrun_emuvyr
#include "emuvyr/bases.hpp"
#include "objetivo.hpp"

namespace n = emuvyr::nombres;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    for (const char* base : {"Nintendo - Wii", "Sony - PlayStation"}) {
        n::BaseDat b;
        n::anadir_dat(b, texto, base);
        for (const auto& [serie, e] : b.series) {
            FUZZ_EXIGIR(e.base == base);
            if (std::string_view(base) == "Nintendo - Wii") {
                FUZZ_EXIGIR(serie.size() == 4);
            } else {
                FUZZ_EXIGIR(serie.size() >= 4);
                for (char c : serie) FUZZ_EXIGIR((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
            }
        }
        for (const auto& [clave, lista] : b.titulos) {
            FUZZ_EXIGIR(!clave.empty());
            FUZZ_EXIGIR(!lista.empty());
        }
        // A second read of the same text changes nothing: the first entry of each key is kept.
        n::BaseDat otra = b;
        n::anadir_dat(otra, texto, base);
        FUZZ_EXIGIR(otra.series.size() == b.series.size() && otra.crcs.size() == b.crcs.size());
        FUZZ_EXIGIR(otra.titulos.size() == b.titulos.size());
    }
    return 0;
}
