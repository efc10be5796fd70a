// Headset replies (Corsair's legacy answer and properties, every SteelSeries variant): any bytes
// give none or a level within 0..100.
// fuzz-enlaza: kestrun_fps
#include "fps/protocolos.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::span<const std::uint8_t> r(datos, largo);
    for (bool micro : {false, true})
        if (auto l = bateria::respuesta_corsair(r, micro))
            if (auto* c = std::get_if<bateria::LecturaCasco>(&*l)) {
                FUZZ_EXIGIR(!c->nivel || *c->nivel <= 100);
                FUZZ_EXIGIR(micro == c->micro.has_value());
            }
    if (auto p = bateria::respuesta_corsair_propiedad(r)) FUZZ_EXIGIR(r.size() > 5);
    using V = bateria::VarianteArctis;
    for (auto v : {V::a, V::b, V::c, V::d, V::e, V::f, V::f25, V::g})
        if (auto n = bateria::respuesta_arctis(v, r)) FUZZ_EXIGIR(n->nivel <= 100);
    return 0;
}
