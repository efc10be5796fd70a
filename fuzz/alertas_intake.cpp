// The alert intake fed events of any shape: the queue stays within its bounds and every name it
// holds is clean (no control characters, at most 40 characters, no white space around).
// fuzz-enlaza: kestrun_replay
#include <algorithm>
#include <string>

#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"
#include "replay/alertas.hpp"
#include "replay/estado.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace al = replay::alertas;
    replay::Grabador g;
    // Each event: one byte of kind and platform, one of id, one of user, then a name up to a zero.
    std::size_t i = 0;
    while (i + 3 <= largo) {
        al::Alerta a;
        a.tipo = static_cast<std::uint8_t>(datos[i] % 4);
        a.plataforma = datos[i] & 0x10 ? "kick" : "twitch";
        a.id = datos[i + 1] ? "kick:" + std::to_string(datos[i + 1]) : "";
        a.usuario = datos[i + 2] ? std::to_string(datos[i + 2] % 16) : "";
        i += 3;
        const auto fin = std::find(datos + i, datos + largo, std::uint8_t{0});
        a.nombre.assign(reinterpret_cast<const char*>(datos + i), static_cast<std::size_t>(fin - (datos + i)));
        i = static_cast<std::size_t>(fin - datos) + 1;
        al::encolar(g, std::move(a));
    }
    auto c = g.cola_alertas.bloquear();
    FUZZ_EXIGIR(c->esperando.size() <= al::kMaxEsperando);
    FUZZ_EXIGIR(c->recientes.size() <= al::kMaxRecientes);
    for (const auto& a : c->esperando) {
        FUZZ_EXIGIR(nucleo::utf8::es_valido(a.nombre));
        FUZZ_EXIGIR(nucleo::utf8::caracteres(a.nombre) <= 40);
        FUZZ_EXIGIR(a.nombre == std::string(nucleo::texto::recortar(a.nombre)));
        std::size_t k = 0;
        while (k < a.nombre.size()) {
            const char32_t ch = nucleo::utf8::siguiente(a.nombre, k);
            FUZZ_EXIGIR(!(ch <= 0x1F || (ch >= 0x7F && ch <= 0x9F)));
        }
        FUZZ_EXIGIR(a.cantidad >= 1);
    }
    return 0;
}
