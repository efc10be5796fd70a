// Kick's chatroom lookup answer and a "host[:port]" address (the Pusher setting, a reconnect
// address): any answer gives the room's id only when "id" is a non-negative integer, and an
// address read back from its host and port is the same text (the port written only when given).
// fuzz-enlaza: kestrun_replay_directo
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "replay/directo/chat_vivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    if (const auto j = nucleo::json::analizar(texto)) {
        const auto sala = replay::chat::sala_de_respuesta(*j);
        if (sala) {
            FUZZ_EXIGIR(j->is_object() && j->contains("id") && (*j)["id"].is_number_integer());
            FUZZ_EXIGIR(Json(*sala) == (*j)["id"] || (*j)["id"].get<std::int64_t>() == static_cast<std::int64_t>(*sala));
        }
    }
    const auto d = replay::chat::host_y_puerto(texto, 443);
    if (!d) return 0;
    FUZZ_EXIGIR(!d->first.empty() && d->second > 0);
    if (texto.rfind(':') == std::string_view::npos) {
        FUZZ_EXIGIR(d->first == texto && d->second == 443);
    } else {
        FUZZ_EXIGIR(texto.starts_with(d->first + ":"));
        const auto otra = replay::chat::host_y_puerto(d->first + ":" + std::to_string(d->second), 1);
        FUZZ_EXIGIR(otra && otra->second == d->second);
    }
    return 0;
}
