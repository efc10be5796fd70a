// A WebSocket frame from a server: any bytes decode to a frame that fits the buffer, nothing
// (incomplete), or the bounded-length refusal; a frame never claims more than the buffer holds.
// fuzz-enlaza: kestrun_replay_directo
#include "objetivo.hpp"
#include "replay/directo/websocket.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::span<const std::uint8_t> b(datos, largo);
    auto r = replay::chat::leer_trama(b);
    if (!r) return 0;
    if (!*r) return 0;
    const auto& t = **r;
    FUZZ_EXIGIR(t.total <= largo);
    FUZZ_EXIGIR(t.datos.size() <= replay::chat::tope_trama);
    FUZZ_EXIGIR(t.datos.size() + 2 <= t.total);
    // The client's own frame of the same payload reads back as it was.
    auto propia = replay::chat::trama_cliente(t.opcode, t.datos);
    auto vuelta = replay::chat::leer_trama(propia);
    FUZZ_EXIGIR(vuelta && *vuelta && (*vuelta)->datos == t.datos && (*vuelta)->total == propia.size());
    return 0;
}
