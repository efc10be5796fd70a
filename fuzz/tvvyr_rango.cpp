// A TV's Range header against files of every size: a served range always lies inside the file,
// starts before it ends, and a whole-file answer is never marked partial.
// fuzz-enlaza: kestrun_tvvyr
#include <cstring>
#include <string>

#include "objetivo.hpp"
#include "tvvyr/web/rutas.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    if (largo < 8) return 0;
    std::uint64_t tamano = 0;
    std::memcpy(&tamano, datos, 8);
    // Small sizes matter most: the edges sit there.
    if (datos[0] & 1) tamano %= 4096;
    const auto texto = fuzz::texto(datos + 8, largo - 8);
    const auto valor = texto.size() > 8192 ? texto.substr(0, 8192) : texto;
    for (const auto& v : {std::optional<std::string>(std::string(valor)), std::optional<std::string>("bytes=" + std::string(valor))}) {
        const auto r = tvvyr::web::leer_rango(v, tamano);
        if (!r) continue;
        FUZZ_EXIGIR(tamano > 0);
        FUZZ_EXIGIR(r->inicio <= r->fin);
        FUZZ_EXIGIR(r->fin < tamano);
        if (!r->parcial) FUZZ_EXIGIR(r->inicio == 0 && r->fin == tamano - 1);
    }
    (void)tvvyr::web::tipo_de_archivo(std::string(valor));
    return 0;
}
