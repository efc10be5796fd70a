// HUD share codes as users paste them: any text is a layout within the import's limits or one
// of the two refusals, and a layout's own code is always one of the safe alphabet.
// fuzz-enlaza: kestrun_plataforma
// fuzz-compila: src/hud/ajustes.cpp src/hud/codigo.cpp src/mirilla/superpuesta.cpp src/mirilla/capas.cpp
#include <algorithm>
#include <cctype>

#include "hud/codigo.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto r = hud::importar_codigo(fuzz::texto(datos, largo));
    if (!r) {
        FUZZ_EXIGIR(r.error().plantilla == "No es un código de HUD de Vornelle (empieza por VRNQ-HUD-)" ||
                    r.error().plantilla == "El código está incompleto o mal copiado");
        return 0;
    }
    const hud::Hud& h = *r;
    FUZZ_EXIGIR(h.baterias.size() <= 20);
    for (const auto& p : h.baterias) FUZZ_EXIGIR(nucleo::utf8::caracteres(p.nombre) <= 16);
    FUZZ_EXIGIR(h.tam >= 8 && h.tam <= 48);
    FUZZ_EXIGIR(h.intervalo_ms >= 250 && h.intervalo_ms <= 5000);
    for (const auto& s : hud::secciones_por_defecto())
        FUZZ_EXIGIR(std::any_of(h.elementos.begin(), h.elementos.end(), [&](const hud::Elemento& e) { return e.id == s.id; }));
    const std::string c = hud::exportar_codigo(h);
    FUZZ_EXIGIR(c.starts_with(hud::kPrefijoCodigo));
    FUZZ_EXIGIR(std::all_of(c.begin() + 9, c.end(), [](char x) {
        return std::isalnum(static_cast<unsigned char>(x)) || x == '-' || x == '_';
    }));
    auto otra = hud::importar_codigo(c);
    FUZZ_EXIGIR(static_cast<bool>(otra));
    return 0;
}
