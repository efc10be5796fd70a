// Far Cry's GamerProfile.xml: any text gives no record or one whose labels are the reader's own;
// every attribute found is a slice of the text between double quotes.
// fuzz-enlaza: kestrun_graficos
#include <set>
#include <string>

#include "graficos/graficos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view t = fuzz::texto(datos, largo);
    for (const char* atributo : {"Quality", "width", "FrameRateLock"})
        if (auto v = graficos::atributo_xml(t, "RenderProfile", atributo)) {
            FUZZ_EXIGIR(v->data() >= t.data() && v->data() + v->size() <= t.data() + t.size());
            FUZZ_EXIGIR(v->find('"') == std::string_view::npos);
        }
    auto a = graficos::leer_dunia(t, "GamerProfile.xml");
    if (!a) return 0;
    static const std::set<std::string> calidades = {"bajo", "medio", "alto", "ultra"};
    static const std::set<std::string> pantallas = {"completa", "ventana", "sin bordes"};
    FUZZ_EXIGIR(a->motor == "Dunia (Far Cry)");
    FUZZ_EXIGIR(a->calidad || a->resolucion);
    FUZZ_EXIGIR(!a->calidad || calidades.count(*a->calidad));
    FUZZ_EXIGIR(!a->pantalla || pantallas.count(*a->pantalla));
    FUZZ_EXIGIR(nucleo::utf8::es_valido(nucleo::json::escribir(Json(*a))));
    return 0;
}
