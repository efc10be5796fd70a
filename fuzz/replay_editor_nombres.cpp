// Names in a game's "Clips" folder: the number an entry uses is the decimal right after "Clip ",
// written back it reads the same; the date found in a name is a run of that name in the date's
// shape.
// fuzz-enlaza: kestrun_replay_editor
#include <string>

#include "objetivo.hpp"
#include "replay/editor/nombres.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto t = fuzz::texto(datos, largo);
    if (auto n = replay::editor::numero_de_entrada(t)) {
        FUZZ_EXIGIR(t.substr(0, 5) == "Clip ");
        FUZZ_EXIGIR(replay::editor::numero_de_entrada("Clip " + std::to_string(*n) + " x") == n);
    }
    if (auto f = replay::editor::fecha_en_nombre(t)) {
        FUZZ_EXIGIR(f->size() == 19);
        FUZZ_EXIGIR(t.find(*f) != std::string_view::npos);
        FUZZ_EXIGIR(replay::editor::fecha_en_nombre(*f) == f);
        FUZZ_EXIGIR((*f)[4] == '-' && (*f)[10] == ' ' && (*f)[13] == '-');
    }
    return 0;
}
