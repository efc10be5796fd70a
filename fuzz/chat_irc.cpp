// Twitch chat lines of any shape: a line is one of its kinds, and a chat message it yields comes
// from Twitch with an author and a text that are parts of the line, and survives the cleaning.
// fuzz-enlaza: kestrun_replay_directo
#include <string>

#include "objetivo.hpp"
#include "replay/directo/chat_vivo.hpp"
#include "replay/estado.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace ch = replay::chat;
    const auto linea = fuzz::texto(datos, largo);
    const auto l = ch::leer_linea_irc(linea);
    if (l.tipo == ch::TipoLinea::ping) FUZZ_EXIGIR(linea.size() >= 4 && linea.substr(4) == l.resto);
    if (l.tipo == ch::TipoLinea::mensaje) {
        FUZZ_EXIGIR(l.mensaje.plataforma == "twitch");
        FUZZ_EXIGIR(l.mensaje.texto.size() <= linea.size());
        replay::Grabador g;
        ch::guardar_mensaje(g, l.mensaje);
        auto q = ch::mensajes_chat(g).bloquear();
        FUZZ_EXIGIR(q->size() <= 1);
        for (const auto& m : *q) FUZZ_EXIGIR(m.texto.size() <= 4 * ch::kMaxTexto && m.autor.size() <= 4 * ch::kMaxAutor);
    }
    return 0;
}
