// paneles.json: any text is a map of panel types or refused; applied to a profile, the map never
// names a panel for a display it does not hold, and the profile still writes.
// fuzz-enlaza: kestrun_hw
#include "hw/hw.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto paneles = nucleo::json::registro_de_texto<hw::Paneles>(fuzz::texto(datos, largo));
    if (!paneles) return 0;
    hw::Hw h;
    h.monitores = {{"GSM5BBF", "", "", 0, false, 0, "x"}, {"DEL41A8", "", "", 0, true, 0, "y"}};
    hw::aplicar_paneles(h, *paneles);
    for (const auto& m : h.monitores) {
        auto it = paneles->find(m.codigo);
        FUZZ_EXIGIR(m.panel == (it == paneles->end() ? std::string() : it->second));
    }
    FUZZ_EXIGIR(h.pantalla_panel == h.monitores[1].panel);
    (void)hw::texto_hw(h);
    return 0;
}
