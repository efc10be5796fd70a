// The small texts of the other launchers: HoYoPlay's config.ini, Wargaming's XML files, the
// uninstall commands of Battle.net and Gameforge. Any text reads without harm, and what comes
// out keeps the shape its users rely on.
// fuzz-enlaza: kestrun_tiendas
#include "objetivo.hpp"
#include "tiendas/battlenet.hpp"
#include "tiendas/gameforge.hpp"
#include "tiendas/hoyoplay.hpp"
#include "tiendas/wargaming.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto texto = fuzz::texto(datos, largo);
    (void)tiendas::hoyoplay::tiene_version(texto);
    for (auto etiqueta : {"installed", "app_type", "id"})
        if (auto v = tiendas::wargaming::valor_xml(texto, etiqueta)) FUZZ_EXIGIR(v->size() <= texto.size());
    if (auto uid = tiendas::battlenet::uid_de(texto)) {
        FUZZ_EXIGIR(uid->find('"') == std::string::npos);
        FUZZ_EXIGIR(uid->find(' ') == std::string::npos);
        (void)tiendas::battlenet::codigo_producto(*uid);
    }
    for (auto nombre : {"game", "region"}) {
        if (auto v = tiendas::gameforge::parametro(texto, nombre)) {
            FUZZ_EXIGIR(!v->empty());
            FUZZ_EXIGIR(v->find_first_of("&\" ") == std::string::npos);
        }
    }
    return 0;
}
