// The social script's answer to a batch of Twitch logins: any bytes give no map, or a map of
// lower-case logins whose titles and games are at most 200 characters.
// fuzz-enlaza: kestrun_comunidad
#include "comunidad/socialvyr_revisar.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto j = nucleo::json::analizar(fuzz::texto(datos, largo));
    if (!j) return 0;
    socialvyr::MapaLote mapa;
    if (!socialvyr::leer_lote(*j, mapa)) {
        FUZZ_EXIGIR(mapa.empty());
        return 0;
    }
    for (const auto& [login, par] : mapa) {
        FUZZ_EXIGIR(login == nucleo::texto::minusculas(login));
        FUZZ_EXIGIR(nucleo::utf8::caracteres(par.first) <= socialvyr::kMaxTextoLote);
        FUZZ_EXIGIR(nucleo::utf8::caracteres(par.second) <= socialvyr::kMaxTextoLote);
    }
    return 0;
}
