// The emulator community's summary answers as the board may send them: the input is split into
// two answers, each merged whatever it is; the merge is an object holding every key of the
// object answers, the later answer's value winning.
// fuzz-enlaza: kestrun_emuvyr_partidas
#include <string>

#include "emuvyr/partidas/comunidad.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string texto(fuzz::texto(datos, largo));
    const auto corte = texto.find('\n');
    auto a = nucleo::json::analizar(texto.substr(0, corte));
    auto b = nucleo::json::analizar(corte == std::string::npos ? std::string() : texto.substr(corte + 1));
    Json fundido = Json::object();
    if (a) emuvyr::comunidad::fundir_resumen(fundido, *a);
    if (b) emuvyr::comunidad::fundir_resumen(fundido, *b);
    FUZZ_EXIGIR(fundido.is_object());
    if (b && b->is_object())
        for (auto it = b->begin(); it != b->end(); ++it) FUZZ_EXIGIR(fundido.contains(it.key()) && fundido[it.key()] == it.value());
    return 0;
}
