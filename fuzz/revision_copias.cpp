// revision_copias.json: any text reads as records or as none, and records written read back the same.
// fuzz-enlaza: kestrun_savevyr
#include "objetivo.hpp"
#include "nucleo/json.hpp"
#include "savevyr/revision.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto r = savevyr::leer_texto_revisiones(fuzz::texto(datos, largo));
    Json j = Json::object();
    for (const auto& [k, v] : r) j[k] = v;
    FUZZ_EXIGIR(savevyr::leer_texto_revisiones(nucleo::json::escribir(j)) == r);
    return 0;
}
