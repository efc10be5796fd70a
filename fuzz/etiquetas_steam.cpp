// Steam's popular-tags answer and the page's genre list made from it: any body gives a map (empty
// when it is not a list), and the list holds only the table's genres, each once, with its name.
// fuzz-enlaza: kestrun_shopvyr
#include <set>

#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "shopvyr/generos.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto nombres = shopvyr::leer_etiquetas_steam(fuzz::texto(datos, largo));
    const Json lista = shopvyr::lista_generos(nombres);
    FUZZ_EXIGIR(lista.is_array() && lista.size() <= shopvyr::kGeneros.size());
    std::set<std::uint32_t> vistos;
    for (const auto& g : lista) {
        FUZZ_EXIGIR(g.is_array() && g.size() == 2 && g[1].is_string());
        const auto id = g[0].get<std::uint32_t>();
        FUZZ_EXIGIR(shopvyr::genero_de_steam(id) != nullptr && vistos.insert(id).second);
        FUZZ_EXIGIR(nombres.at(id) == g[1].get<std::string>());
    }
    (void)nucleo::json::escribir(lista);
    return 0;
}
