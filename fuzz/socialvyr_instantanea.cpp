// directos.json as the live streams of the user's games read it: any bytes give a snapshot or
// null, the composition of it keeps only valid logins, lists every game once, sorts by viewers
// and asks for at most 15 identifiers per request; the file is kept or set aside whole.
// fuzz-enlaza: kestrun_comunidad
#include <fstream>
#include <set>
#include <string>

#include "carpeta.hpp"
#include "comunidad/socialvyr_canales.hpp"
#include "comunidad/socialvyr_juegos.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("socialvyr_instantanea", {"social"});
    for (const auto& f : fs::directory_iterator(raiz / "social")) fs::remove(f.path());
    fuzz::poner(raiz / "social" / "directos.json", fuzz::texto(datos, largo));
    const Json j = socialvyr::leer_instantanea(raiz / "social");
    (void)socialvyr::instantanea_vigente(j);
    socialvyr::Estado e;
    socialvyr::AjustesJuegos a;
    a.ocultos = {"Oculto"};
    for (int i = 1; i <= 20; ++i) a.categorias.push_back({std::to_string(i), "Categoría " + std::to_string(i)});
    const auto c = socialvyr::componer_juegos(e, j, {"Doom", "Portal 2", "Oculto"}, a);
    std::set<std::string> nombres;
    for (const auto& g : c.juegos) {
        FUZZ_EXIGIR(nombres.insert(g.juego).second);
        for (const auto& d : g.directos) FUZZ_EXIGIR(d.is_object() && socialvyr::id_valido("twitch", d["c"].get<std::string>()));
        if (g.id) FUZZ_EXIGIR(socialvyr::es_id_numerico(*g.id));
    }
    for (const auto& p : c.pendientes) FUZZ_EXIGIR(!p.ids.empty() && p.ids.size() <= socialvyr::kPorPeticion);
    // The file stays as it was, or is set aside whole as damaged: nothing is lost or added.
    std::size_t archivos = 0;
    for (const auto& f : fs::directory_iterator(raiz / "social")) {
        ++archivos;
        std::ifstream in(f.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        FUZZ_EXIGIR(bytes == fuzz::texto(datos, largo));
    }
    FUZZ_EXIGIR(archivos == 1);
    return 0;
}
