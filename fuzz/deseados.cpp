// The wishlist file and the Steam wishlist reply: any text gives a list or a refusal, a list read
// is written back and read again to the same entries, and a reply's items give at most 300 ids.
// fuzz-enlaza: kestrun_shopvyr_deseados
#include <string>

#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "shopvyr/deseados.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    auto j = nucleo::json::analizar(texto);
    if (!j) return 0;
    if (auto lista = shopvyr::deseados_de_json(*j)) {
        const auto escrito = shopvyr::texto_deseados(*lista);
        auto otra = nucleo::json::analizar(escrito);
        FUZZ_EXIGIR(static_cast<bool>(otra));
        auto releida = shopvyr::deseados_de_json(*otra);
        FUZZ_EXIGIR(static_cast<bool>(releida) && releida->size() == lista->size());
        FUZZ_EXIGIR(shopvyr::texto_deseados(*releida) == escrito);
    }
    FUZZ_EXIGIR(shopvyr::ids_lista_steam(*j).size() <= shopvyr::kMaxDeseados);
    return 0;
}
