// Kick's Pusher text frames of any shape: a message comes from Kick, and taking the emote tokens
// out never makes a text longer.
// fuzz-enlaza: kestrun_replay_directo
#include <string>

#include "objetivo.hpp"
#include "replay/directo/chat_vivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace ch = replay::chat;
    const auto texto = fuzz::texto(datos, largo);
    FUZZ_EXIGIR(ch::quitar_emotes(texto).size() <= texto.size());
    const auto e = ch::leer_evento_kick(texto);
    if (e.tipo == ch::TipoEventoKick::mensaje) FUZZ_EXIGIR(e.mensaje.plataforma == "kick");
    if (e.tipo != ch::TipoEventoKick::error) FUZZ_EXIGIR(e.error.empty());
    return 0;
}
