// Cyberpunk 2077's UserSettings.json: any text gives no record or one whose labels are the
// reader's own, with each frame-generation technology listed once.
// fuzz-enlaza: kestrun_graficos
#include <set>
#include <string>

#include "graficos/graficos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view t = fuzz::texto(datos, largo);
    (void)graficos::nombre_tecnica(t);
    auto a = graficos::leer_cyberpunk(t, "UserSettings.json");
    if (!a) return 0;
    static const std::set<std::string> calidades = {"bajo", "medio", "alto", "ultra"};
    static const std::set<std::string> pantallas = {"completa", "ventana", "sin bordes"};
    FUZZ_EXIGIR(a->motor == "REDengine");
    FUZZ_EXIGIR(a->calidad || a->resolucion);
    FUZZ_EXIGIR(!a->calidad || calidades.count(*a->calidad));
    FUZZ_EXIGIR(!a->pantalla || pantallas.count(*a->pantalla));
    FUZZ_EXIGIR(a->generaciones.size() <= 3);
    FUZZ_EXIGIR(std::set<std::string>(a->generaciones.begin(), a->generaciones.end()).size() == a->generaciones.size());
    FUZZ_EXIGIR(!a->generacion_frames || a->generacion_leida);
    FUZZ_EXIGIR(nucleo::utf8::es_valido(nucleo::json::escribir(Json(*a))));
    return 0;
}
