// Steam's binary key-values (achievement schema and statistics): any bytes give a tree no deeper
// than the reader's bound, and the achievement summary of it keeps its own rules.
// fuzz-enlaza: kestrun_savevyr_bd
#include <algorithm>

#include "objetivo.hpp"
#include "savevyr/bd/steam_reglas.hpp"

namespace {

void revisar(const tiendas::Vdf& v, int profundidad) {
    FUZZ_EXIGIR(profundidad <= 65);
    for (const auto& h : v.hijos) {
        if (h.valor.objeto) revisar(h.valor, profundidad + 1);
        else FUZZ_EXIGIR(h.valor.hijos.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto bytes = fuzz::texto(datos, largo);
    revisar(savevyr::steam_reglas::leer_vdf_binario(bytes), 0);
    // The same bytes as a schema and as the statistics beside it.
    const auto mitad = bytes.substr(0, largo / 2);
    for (auto appid : {"440", "1"}) {
        if (auto l = savevyr::steam_reglas::resumir_logros(bytes, mitad, appid, "spanish")) {
            FUZZ_EXIGIR(l->total > 0);
            FUZZ_EXIGIR(l->conseguidos <= l->total);
            FUZZ_EXIGIR(l->ultimo_fecha.has_value() || !l->ultimo.has_value());
        }
    }
    return 0;
}
