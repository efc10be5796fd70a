// The markers file as the editor reads it: either every element was a number or nothing is kept;
// what is kept is finite, not negative and ascending, and reads back the same.
// fuzz-enlaza: kestrun_replay_editor
#include <algorithm>
#include <cmath>

#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "replay/editor/abrir.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto m = replay::editor::marcas_de_editor(fuzz::texto(datos, largo));
    FUZZ_EXIGIR(std::is_sorted(m.begin(), m.end()));
    for (double t : m) FUZZ_EXIGIR(std::isfinite(t) && t >= 0);
    FUZZ_EXIGIR(m.size() <= largo);
    Json a = Json::array();
    for (double t : m) a.push_back(t);
    FUZZ_EXIGIR(replay::editor::marcas_de_editor(a.dump()) == m);
    return 0;
}
