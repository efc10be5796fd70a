// A recording's markers file as read back: finite times only, ascending, never more than the
// numbers the text holds, and written out and read again the same.
// fuzz-enlaza: kestrun_replay
#include <algorithm>
#include <cmath>

#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "replay/marcas.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    const auto m = replay::marcas_de_texto(texto);
    FUZZ_EXIGIR(std::is_sorted(m.begin(), m.end()));
    for (double t : m) FUZZ_EXIGIR(std::isfinite(t));
    FUZZ_EXIGIR(m.size() <= largo);
    Json a = Json::array();
    for (double t : m) a.push_back(t);
    FUZZ_EXIGIR(replay::marcas_de_texto(a.dump()) == m);
    return 0;
}
