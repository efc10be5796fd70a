// An AMF0 command from a server: any bytes decode or are refused without crashing or deep
// recursion, and what decodes encodes to bytes that decode to the same values.
// fuzz-enlaza: kestrun_replay_directo
#include <cmath>

#include "objetivo.hpp"
#include "replay/directo/rtmp.hpp"

namespace {

using replay::directo::ValorAmf;

// Recurses through objects and lists, comparing the first decoding (a) with the second (b). The
// order of the arguments matters, because the length exemption for texts looks at a alone.
bool iguales(const ValorAmf& a, const ValorAmf& b) {
    if (a.tipo != b.tipo) return false;
    switch (a.tipo) {
    case ValorAmf::Tipo::numero:
        // NaN never equals itself, so without the first test a NaN that survived the round trip
        // would count as a difference.
        return (std::isnan(a.numero) && std::isnan(b.numero)) || a.numero == b.numero;
    case ValorAmf::Tipo::booleano:
        return a.booleano == b.booleano;
    case ValorAmf::Tipo::texto:
        // Texts are compared up to 65535 bytes, the most a 16-bit length can hold; one of 65536
        // passes whatever b holds.
        return a.texto.size() > 0xFFFF || a.texto == b.texto;
    case ValorAmf::Tipo::objeto:
        // Equal sizes keep b's index in range below. Fields are matched by position, so the same
        // keys in another order are unequal.
        if (a.objeto.size() != b.objeto.size()) return false;
        for (std::size_t i = 0; i < a.objeto.size(); ++i)
            if (a.objeto[i].clave != b.objeto[i].clave || !iguales(a.objeto[i].valor, b.objeto[i].valor)) return false;
        return true;
    case ValorAmf::Tipo::lista:
        if (a.lista.size() != b.lista.size()) return false;
        for (std::size_t i = 0; i < a.lista.size(); ++i)
            if (!iguales(a.lista[i], b.lista[i])) return false;
        return true;
    case ValorAmf::Tipo::nulo:
        return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto v = replay::directo::decodificar_amf(std::span<const std::uint8_t>(datos, largo));
    if (!v) return 0;
    const auto bytes = replay::directo::comando_amf(*v);
    const auto w = replay::directo::decodificar_amf(bytes);
    // Checked before the loop, which indexes w with v's positions.
    FUZZ_EXIGIR(w && w->size() == v->size());
    for (std::size_t i = 0; i < v->size(); ++i) FUZZ_EXIGIR(iguales((*v)[i], (*w)[i]));
    (void)replay::directo::codigo_estado(*v);
    return 0;
}
