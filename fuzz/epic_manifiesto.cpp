// An Epic installation manifest: any bytes give a game, nothing or a failure, and a game's launch
// link has every id escaped into its one place.
// fuzz-enlaza: kestrun_tiendas
#include <string>

#include "objetivo.hpp"
#include "tiendas/epic.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto r = tiendas::epic::leer_manifiesto(fuzz::texto(datos, largo));
    if (!r) {
        FUZZ_EXIGIR(!r.mensaje().empty());
        return 0;
    }
    if (!*r) return 0;
    const auto& j = **r;
    FUZZ_EXIGIR(!j.id_tienda.empty() && j.id == "epic:" + j.id_tienda);
    FUZZ_EXIGIR(!j.tamano || *j.tamano > 0);
    const std::string& enlace = std::get<biblioteca::Enlace>(j.lanzador).texto;
    const std::string prefijo = "com.epicgames.launcher://apps/";
    FUZZ_EXIGIR(enlace.rfind(prefijo, 0) == 0);
    const std::string resto = enlace.substr(prefijo.size(), enlace.find('?') - prefijo.size());
    FUZZ_EXIGIR(resto.find_first_of("/?#& \"") == std::string::npos);
    FUZZ_EXIGIR(enlace.substr(enlace.find('?')) == "?action=launch&silent=true");
    return 0;
}
