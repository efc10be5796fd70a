// itch's verdicts and dates: any last-use text reads as a time or nothing, any candidate list
// picks a Windows candidate or nothing, and a candidate path never leaves the install folder.
// fuzz-enlaza: kestrun_tiendas
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "tiendas/itch.hpp"
#include "tiendas/tiendas.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto texto = fuzz::texto(datos, largo);
    (void)tiendas::itch::segundos_de_fecha(texto);
    if (auto j = nucleo::json::analizar(texto)) {
        if (auto c = tiendas::candidato_windows(*j)) {
            FUZZ_EXIGIR(c->is_object());
            FUZZ_EXIGIR((*c)["flavor"] == "windows");
        }
    }
    const std::filesystem::path base = "/nonexistent-kestrun-fuzz/juego";
    if (auto r = tiendas::itch::dentro_de(base, texto)) {
        auto rel = r->lexically_normal().lexically_relative(base);
        FUZZ_EXIGIR(!rel.empty() && *rel.begin() != "..");
    }
    return 0;
}
