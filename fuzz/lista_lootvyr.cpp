// The deals feed document as the backend hands it over and the program keeps it: any bytes give
// a bounded list of entries with an id and a name, each with a folder name of its own that the
// page can send back, and the entries survive being written and read again.
// fuzz-enlaza: kestrun_shopvyr_lootvyr
#include <set>
#include <string>

#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "shopvyr/lootvyr.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    static constexpr nucleo::json::TopeLista kTopes[] = {{"ofertas", lootvyr::kMaxOfertas}};
    auto j = nucleo::json::analizar(texto, kTopes);
    if (!j) return 0;
    const auto ofertas = lootvyr::leer_ofertas(*j);
    FUZZ_EXIGIR(ofertas.size() <= lootvyr::kMaxOfertas);
    std::set<std::string> carpetas;
    Json vuelta = Json::array();
    for (const auto& o : ofertas) {
        FUZZ_EXIGIR(!o.id.empty() && !o.nombre.empty());
        const auto c = lootvyr::carpeta_oferta(o);
        FUZZ_EXIGIR(lootvyr::carpeta_valida(c));
        FUZZ_EXIGIR(carpetas.insert(c).second);
        lootvyr::fin_oferta(o);
        lootvyr::clave_marca(o);
        lootvyr::alternativa_epic(o.id);
        if (auto e = lootvyr::abrir_en_tienda(o))
            FUZZ_EXIGIR(e->enlace.find_first_of("\"' \\%&;") == std::string::npos);
        vuelta.push_back(o);
    }
    const auto otra = lootvyr::leer_ofertas(Json{{"ofertas", vuelta}});
    FUZZ_EXIGIR(otra == ofertas);
    return 0;
}
