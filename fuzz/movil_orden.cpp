// A phone's order body: anything reads as an order (the empty one for what is not one), and its
// buttons once cleaned are replayable ones only, at most 24, with bounded members.
// fuzz-enlaza: kestrun_movil
#include <algorithm>
#include <cctype>
#include <string>

#include "movil/ordenes.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    auto o = movil::leer_orden(texto);
    if (o.orden.empty()) FUZZ_EXIGIR(o.id.empty() && o.texto.empty() && o.botones.empty() && o.valor == 0 && o.fps == 0);
    std::string limpio;
    movil::limpiar_texto(limpio, o.texto, 500);
    FUZZ_EXIGIR(nucleo::utf8::caracteres(limpio) <= 500);
    FUZZ_EXIGIR(std::none_of(limpio.begin(), limpio.end(), [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }));
    const auto botones = movil::limpiar_botones(o.botones);
    FUZZ_EXIGIR(botones.size() <= 24);
    for (const auto& b : botones) {
        FUZZ_EXIGIR(b.id.size() <= 32 && std::all_of(b.id.begin(), b.id.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }));
        FUZZ_EXIGIR(nucleo::utf8::caracteres(b.nombre) <= 30 && nucleo::utf8::caracteres(b.oid) <= 200);
        FUZZ_EXIGIR(b.color.size() == 7 && b.color[0] == '#');
        FUZZ_EXIGIR(b.valor >= -100 && b.valor <= 100);
        FUZZ_EXIGIR(b.orden != "energia" && b.orden != "tecla" && b.orden != "raton" && b.orden != "chat_enviar");
    }
    return 0;
}
