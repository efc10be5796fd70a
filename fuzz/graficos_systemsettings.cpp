// The [SystemSettings] of an Unreal Engine 3 game: any text gives no record or one whose labels
// are the reader's own, with only the listed detail keys.
// fuzz-enlaza: kestrun_graficos
#include <set>
#include <string>

#include "graficos/graficos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    // The lines the record and the list share are pieces of one line of the text each.
    for (const auto& l : graficos::lineas_systemsettings(texto))
        for (const auto parte : {l.clave, l.valor}) {
            FUZZ_EXIGIR(parte.data() >= texto.data() && parte.data() + parte.size() <= texto.data() + texto.size());
            FUZZ_EXIGIR(parte.find('\n') == std::string_view::npos);
        }
    auto a = graficos::leer_systemsettings(texto, "SystemSettings.ini");
    if (!a) return 0;
    static const std::set<std::string> calidades = {"bajo", "medio", "alto", "ultra"};
    static const std::set<std::string> pantallas = {"completa", "ventana", "sin bordes"};
    static const std::set<std::string> detalles = {"DetailMode",    "dynamicshadows", "bloom",
                                                   "motionblur",    "ambientocclusion", "depthoffield",
                                                   "maxanisotropy", "maxshadowresolution"};
    FUZZ_EXIGIR(a->motor == "Unreal Engine 3");
    FUZZ_EXIGIR(a->calidad || a->resolucion);
    FUZZ_EXIGIR(!a->calidad || calidades.count(*a->calidad));
    FUZZ_EXIGIR(!a->pantalla || pantallas.count(*a->pantalla));
    for (const auto& [k, v] : a->detalles) FUZZ_EXIGIR(detalles.count(k));
    if (a->detalles.count("DetailMode")) FUZZ_EXIGIR(a->detalles.at("DetailMode").find('e') == std::string::npos);
    FUZZ_EXIGIR(nucleo::utf8::es_valido(nucleo::json::escribir(Json(*a))));
    return 0;
}
