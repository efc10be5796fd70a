// Razer replies: the classic feature report and the headsets' two input-report protocols. Any
// bytes give a value, "busy" or a sentence; the headsets' level is never past 100.
// fuzz-enlaza: kestrun_fps
#include "fps/protocolos.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::span<const std::uint8_t> r(datos, largo);
    for (std::uint8_t cmd : {0x80, 0x84}) {
        auto c = bateria::respuesta_razer(r, cmd);
        if (auto* v = std::get_if<std::uint8_t>(&c)) FUZZ_EXIGIR(bateria::porcentaje_razer(*v) <= 100);
        if (auto* t = std::get_if<std::string>(&c)) FUZZ_EXIGIR(!t->empty());
    }
    if (auto n = bateria::respuesta_razer_v3(r, 0x21)) FUZZ_EXIGIR(*n <= 100);
    if (auto n = bateria::respuesta_razer_v3(r, 0x2A)) FUZZ_EXIGIR(*n <= 1);
    for (std::uint8_t cmd : {0x21, 0x2A})
        if (auto d = bateria::respuesta_razer_pa(r, cmd)) FUZZ_EXIGIR(!d->empty() && d->size() + 15 <= r.size());
    return 0;
}
