// Controllers' and receivers' reports: any bytes give no level or a percent within 0..100.
// fuzz-enlaza: kestrun_fps
#include "fps/protocolos.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::span<const std::uint8_t> r(datos, largo);
    for (auto n : {bateria::nivel_sony(bateria::MandoSony::dualsense, r), bateria::nivel_sony(bateria::MandoSony::dualshock4, r),
                   bateria::nivel_switch_pro(r), bateria::respuesta_receptor(r)})
        FUZZ_EXIGIR(!n || n->nivel <= 100);
    return 0;
}
