// The Witcher 3's user.settings: any text gives no record or one with a resolution or a window
// mode, labels of the reader's own and quality levels between 0 and 3.
// fuzz-enlaza: kestrun_graficos
#include <set>
#include <string>

#include "graficos/graficos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto a = graficos::leer_witcher3(fuzz::texto(datos, largo), "user.settings");
    if (!a) return 0;
    static const std::set<std::string> pantallas = {"completa", "ventana", "sin bordes"};
    FUZZ_EXIGIR(a->motor == "REDengine 3");
    FUZZ_EXIGIR(a->resolucion || a->pantalla);
    FUZZ_EXIGIR(!a->pantalla || pantallas.count(*a->pantalla));
    // Interpolation stays within the scale, unless a reference pair is crossed by NaN.
    if (a->calidad_media) FUZZ_EXIGIR(!(*a->calidad_media < 0.0f) && !(*a->calidad_media > 3.0f));
    FUZZ_EXIGIR(!a->generacion_frames || a->generacion_leida);
    FUZZ_EXIGIR(nucleo::utf8::es_valido(nucleo::json::escribir(Json(*a))));
    return 0;
}
