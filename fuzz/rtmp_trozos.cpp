// Incoming RTMP chunks: any bytes, fed whole and then in two parts, reassemble into the same
// messages without crashing or holding more than the bounds allow.
// fuzz-enlaza: kestrun_replay_directo
#include <vector>

#include "objetivo.hpp"
#include "replay/directo/rtmp.hpp"

namespace {

struct Lectura {
    std::vector<replay::directo::MensajeRtmp> mensajes;
    // Set when the reader returns an error; messages completed before it stay in the list.
    bool cortado = false;
};

// One reader and one buffer last through all the parts, so a chunk split between two parts can be
// completed when the next is appended.
Lectura leer(std::vector<std::vector<std::uint8_t>> partes) {
    Lectura r;
    replay::directo::LectorRtmp l;
    std::vector<std::uint8_t> b;
    for (auto& p : partes) {
        b.insert(b.end(), p.begin(), p.end());
        // After an error, later parts are still appended but never parsed.
        while (!r.cortado) {
            auto m = l.siguiente(b);
            if (!m) {
                r.cortado = true;
                break;
            }
            // No error and no message: go on to the next part, if there is one.
            if (!*m) break;
            FUZZ_EXIGIR((*m)->datos.size() <= (16u << 20));
            r.mensajes.push_back(std::move(**m));
        }
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::vector<std::uint8_t> todo(datos, datos + largo);
    const auto entera = leer({todo});
    // With 5 bytes the parts hold 2 and 3; with 1 byte the first part is empty.
    const std::size_t mitad = largo / 2;
    const auto partida = leer({std::vector<std::uint8_t>(datos, datos + mitad), std::vector<std::uint8_t>(datos + mitad, datos + largo)});
    // Input that ends in an error is compared too: both readings must fail, after the same number
    // of messages.
    FUZZ_EXIGIR(entera.cortado == partida.cortado);
    FUZZ_EXIGIR(entera.mensajes.size() == partida.mensajes.size());
    for (std::size_t i = 0; i < entera.mensajes.size(); ++i) {
        FUZZ_EXIGIR(entera.mensajes[i].datos == partida.mensajes[i].datos);
        FUZZ_EXIGIR(entera.mensajes[i].tiempo == partida.mensajes[i].tiempo);
    }
    return 0;
}
