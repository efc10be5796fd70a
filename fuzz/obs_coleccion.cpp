// An OBS scene collection: any text either is no JSON or converts to scenes and notes without
// failing; no scene holds more than 24 elements, a note never repeats, the same text converts the
// same way twice, and once the scene rules have run every element lies in the frame. The profile
// reader takes the same text as a basic.ini, and each item is placed alone too.
// fuzz-enlaza: kestrun_replay
#include <cmath>
#include <string>

#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "replay/escena.hpp"
#include "replay/obs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace es = replay::escena;
    const std::string texto(fuzz::texto(datos, largo));
    (void)es::lienzo_de_perfil(texto);
    auto j = nucleo::json::analizar(texto);
    if (!j) return 0;
    es::EntornoObs entorno;
    entorno.camaras = {{"/dev/video0", "Cámara"}};
    entorno.medir_imagen = [](const std::string& ruta) -> std::optional<std::pair<double, double>> {
        if (ruta.empty()) return std::nullopt;
        return std::pair<double, double>{static_cast<double>(ruta.size()), 7};
    };
    const auto r = es::convertir_coleccion(*j, entorno);
    for (const auto& s : r.escenas) FUZZ_EXIGIR(s.elementos.size() <= es::kMaxElementos);
    // Placements may be beyond the frame or not numbers at all; the scene rules settle them.
    auto normal = [](const es::ColeccionConvertida& c) {
        replay::ajustes::Escenas set;
        set.version = 2;
        for (const auto& s : c.escenas) {
            set.propias.push_back(s);
            set.propias.back().id = "o" + std::to_string(set.propias.size());
        }
        return es::normalizar_escenas(set);
    };
    const auto normalizado = normal(r);
    for (const auto& s : normalizado.propias)
        for (const auto& e : s.elementos) {
            FUZZ_EXIGIR(e.x >= 0 && e.y >= 0 && e.ancho > 0 && e.alto > 0 && e.x + e.ancho <= 1.0001f && e.y + e.alto <= 1.0001f);
            FUZZ_EXIGIR(std::isfinite(e.tam) && e.recorte.size() == 4);
        }
    for (const auto* l : {&r.fallos, &r.avisos})
        for (std::size_t i = 0; i < l->size(); ++i)
            for (std::size_t k = i + 1; k < l->size(); ++k) FUZZ_EXIGIR(!((*l)[i] == (*l)[k]));
    const auto otra = es::convertir_coleccion(*j, entorno);
    FUZZ_EXIGIR(normal(otra) == normalizado && otra.fallos == r.fallos && otra.avisos == r.avisos);
    // Every item of the collection's scenes placed alone: never a negative size.
    if (j->is_object() && j->contains("sources") && (*j)["sources"].is_array())
        for (const auto& f : (*j)["sources"])
            if (f.is_object() && f.contains("settings") && f["settings"].is_object() && f["settings"].contains("items") &&
                f["settings"]["items"].is_array())
                for (const auto& item : f["settings"]["items"]) {
                    const auto p = es::colocar_item(item, 1920, 1080);
                    FUZZ_EXIGIR(!(p.ancho < 0) && !(p.alto < 0));
                }
    return 0;
}
