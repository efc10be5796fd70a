// A copy's "vornelle.json" as another machine wrote it, read to fit its places to this one. Any
// text is an index or the reader's description; a changed index reads back as JSON, and every
// place it was given is one of this machine's locations or lies in this user's folder without a
// piece that climbs out of it.
// fuzz-enlaza: kestrun_nube
#include <algorithm>

#include "nube/restaurar.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "savevyr/partes.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    static const std::vector<std::string> rutas = {"D:\\Juegos\\X\\Saved Games\\X", "/home/luis/.local/share/X"};
    static const std::string perfil = "D:\\Users\\Luis";
    const auto texto = fuzz::texto(datos, largo);
    auto r = nube::adaptar_indice(texto, rutas, perfil);
    if (!r) {
        FUZZ_EXIGIR(!r.mensaje().empty());
        return 0;
    }
    if (!*r) return 0;
    auto escrito = nucleo::json::escribir(**r, nucleo::json::Formato::bonito);
    auto leido = nucleo::json::analizar(escrito);
    FUZZ_EXIGIR(leido.ok() && *leido == **r);
    auto antes = nucleo::json::analizar(texto);
    FUZZ_EXIGIR(antes.ok());
    const auto& nuevas = (**r)["partes"];
    const auto& viejas = (*antes)["partes"];
    FUZZ_EXIGIR(nuevas.size() == viejas.size());
    for (std::size_t i = 0; i < nuevas.size(); ++i) {
        if (nuevas[i] == viejas[i]) continue;
        const auto& o = nuevas[i]["original"];
        FUZZ_EXIGIR(o.is_string());
        const std::string s = o.get<std::string>();
        if (std::find(rutas.begin(), rutas.end(), s) != rutas.end()) continue;
        FUZZ_EXIGIR(s.rfind(perfil, 0) == 0);
        for (const auto& c : savevyr::componentes_ruta(s)) FUZZ_EXIGIR(c != ".." && c != ".");
    }
    return 0;
}
