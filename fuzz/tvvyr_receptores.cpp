// Receivers as the system announces them (ids and names of any bytes, any number): the list shown
// never holds a blank name, never grows, and keeps only announced ids.
// fuzz-enlaza: kestrun_tvvyr
#include <algorithm>
#include <string>
#include <vector>

#include "nucleo/texto.hpp"
#include "objetivo.hpp"
#include "tvvyr/proyeccion.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    // Entries separated by 0x00, id and name by 0x01; at most 64 entries of 256 bytes.
    const auto texto = fuzz::texto(datos, largo);
    std::vector<plataforma::Receptor> oidos;
    std::size_t i = 0;
    while (i <= texto.size() && oidos.size() < 64) {
        auto fin = texto.find('\0', i);
        if (fin == std::string_view::npos) fin = texto.size();
        auto entrada = texto.substr(i, std::min<std::size_t>(fin - i, 256));
        i = fin + 1;
        auto corte = entrada.find('\1');
        plataforma::Receptor r;
        r.id = std::string(entrada.substr(0, corte));
        if (corte != std::string_view::npos) r.nombre = std::string(entrada.substr(corte + 1));
        oidos.push_back(std::move(r));
    }
    const auto lista = tvvyr::ordenar_receptores(oidos);
    FUZZ_EXIGIR(lista.size() <= oidos.size());
    for (const auto& p : lista) {
        FUZZ_EXIGIR(!nucleo::texto::recortar(p.nombre).empty());
        FUZZ_EXIGIR(std::any_of(oidos.begin(), oidos.end(), [&](const plataforma::Receptor& o) { return o.id == p.id; }));
    }
    return 0;
}
