// The slots file ("huecos.json"): any text is a slots record or nothing, and a record read is
// written and read back to the same slots.
// fuzz-enlaza: kestrun_savevyr
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "savevyr/huecos.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto texto = fuzz::texto(datos, largo);
    auto a = savevyr::huecos::leer_texto_huecos(texto);
    if (!a) return 0;
    auto otra = savevyr::huecos::leer_texto_huecos(nucleo::json::escribir(Json(*a), nucleo::json::Formato::bonito));
    FUZZ_EXIGIR(otra.has_value());
    FUZZ_EXIGIR(otra->activo == a->activo && otra->lista.size() == a->lista.size());
    FUZZ_EXIGIR(otra->cambiando == a->cambiando && otra->apartados.size() == a->apartados.size());
    return 0;
}
