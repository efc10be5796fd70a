// graficos_juegos.json: whatever the file holds, recording this PC's values replaces only the
// entries of games whose values changed, and a second recording changes nothing.
// fuzz-enlaza: kestrun_nube_graficos
#include "graficos_compartidos.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto leido = nucleo::json::analizar(fuzz::texto(datos, largo));
    if (!leido || !leido->is_object()) return 0;
    const Json antes = *leido;
    Json juegos = *leido;
    fuzz::JuegosFijos aqui;
    const std::vector<std::string> ids = {"a", "b", "c", "d"};
    const bool cambiado = nube::graficos::anotar(juegos, Json::object(), "RTX", ids, aqui);
    FUZZ_EXIGIR(cambiado == !(juegos == antes));
    for (auto it = antes.begin(); it != antes.end(); ++it)
        if (it.key() == "b" || it.key() == "d") FUZZ_EXIGIR(juegos[it.key()] == *it);
    FUZZ_EXIGIR(!nube::graficos::anotar(juegos, Json::object(), "RTX", ids, aqui));
    return 0;
}
