// A game's GameUserSettings.ini and the Engine.ini beside it (split at the first NUL byte): any
// text gives no record or a record whose labels are the reader's own, and it always writes as JSON.
// fuzz-enlaza: kestrun_graficos
#include <set>
#include <string>

#include "graficos/graficos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view todo = fuzz::texto(datos, largo);
    const std::size_t corte = todo.find('\0');
    const std::string_view ini = todo.substr(0, corte);
    const std::string_view engine = corte == std::string_view::npos ? std::string_view() : todo.substr(corte + 1);

    for (const auto& [k, v] : graficos::variables_r(engine)) {
        FUZZ_EXIGIR(k.size() >= 2 && (k[0] == 'r' || k[0] == 'R') && k[1] == '.');
        FUZZ_EXIGIR(k.find('\n') == std::string::npos && v.find('\n') == std::string::npos);
    }
    auto a = graficos::leer_gameusersettings(ini, "GameUserSettings.ini");
    if (!a) return 0;
    FUZZ_EXIGIR(a->motor == "Unreal Engine" && a->origen == "GameUserSettings.ini");
    FUZZ_EXIGIR(a->calidad || a->resolucion);
    static const std::set<std::string> calidades = {"bajo", "medio", "alto", "ultra"};
    static const std::set<std::string> pantallas = {"completa", "ventana", "sin bordes"};
    FUZZ_EXIGIR(!a->calidad || calidades.count(*a->calidad));
    FUZZ_EXIGIR(!a->pantalla || pantallas.count(*a->pantalla));
    FUZZ_EXIGIR(!a->generacion_frames || a->generacion_leida);
    graficos::completar_con_engine_ini(*a, engine);
    FUZZ_EXIGIR(!a->generacion_frames || a->generacion_leida);
    // Whatever the file held, the record's text is valid once written.
    FUZZ_EXIGIR(nucleo::utf8::es_valido(nucleo::json::escribir(Json(*a))));
    return 0;
}
