// GTA V's settings.xml: any text gives no record or one whose labels are the reader's own.
// fuzz-enlaza: kestrun_graficos
#include <set>
#include <string>

#include "graficos/graficos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto a = graficos::leer_gta(fuzz::texto(datos, largo), "settings.xml");
    if (!a) return 0;
    static const std::set<std::string> calidades = {"bajo", "medio", "alto", "ultra"};
    FUZZ_EXIGIR(a->motor == "RAGE (Rockstar)");
    FUZZ_EXIGIR(a->calidad || a->resolucion);
    FUZZ_EXIGIR(!a->calidad || calidades.count(*a->calidad));
    FUZZ_EXIGIR(a->detalles.size() <= 8);
    FUZZ_EXIGIR(nucleo::utf8::es_valido(nucleo::json::escribir(Json(*a))));
    return 0;
}
