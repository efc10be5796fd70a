// A Source video file, with a machine convars file beside it taken from the same input after the
// first NUL byte: any text gives no record or one whose labels are the reader's own.
// fuzz-enlaza: kestrun_graficos
#include <set>
#include <string>

#include "carpeta.hpp"
#include "graficos/graficos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view todo = fuzz::texto(datos, largo);
    const std::size_t corte = todo.find('\0');
    const auto carpeta = fuzz::carpeta("graficos_video_txt", {});
    fuzz::poner(carpeta / "cs2_machine_convars.vcfg",
                corte == std::string_view::npos ? std::string_view() : todo.substr(corte + 1));
    const auto ruta = (carpeta / "video.txt").string();
    auto a = graficos::leer_video_txt(todo.substr(0, corte), ruta);
    if (!a) return 0;
    static const std::set<std::string> calidades = {"bajo", "medio", "alto", "ultra"};
    static const std::set<std::string> pantallas = {"completa", "ventana", "sin bordes"};
    FUZZ_EXIGIR(a->motor == "Source" && a->origen == ruta);
    FUZZ_EXIGIR(a->calidad || a->resolucion);
    FUZZ_EXIGIR(!a->calidad || calidades.count(*a->calidad));
    FUZZ_EXIGIR(!a->pantalla || pantallas.count(*a->pantalla));
    FUZZ_EXIGIR(a->detalles.size() <= 7);
    for (const auto& [k, v] : a->detalles) FUZZ_EXIGIR(v.find('e') == std::string::npos);
    FUZZ_EXIGIR(nucleo::utf8::es_valido(nucleo::json::escribir(Json(*a))));
    return 0;
}
