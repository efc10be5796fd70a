// EventSub's text messages: any text gives nothing, a welcome, a reconnect or one alert of
// Twitch with a count of at least 1; never an alert and a welcome at once.
// fuzz-enlaza: kestrun_replay_directo
#include <string>
#include <variant>

#include "objetivo.hpp"
#include "replay/directo/eventsub.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto m = replay::alertas::leer_mensaje_eventsub(fuzz::texto(datos, largo));
    if (m.alerta) {
        FUZZ_EXIGIR(std::holds_alternative<replay::alertas::NadaNuevo>(m.lectura));
        FUZZ_EXIGIR(m.alerta->plataforma == "twitch" && m.alerta->id.starts_with("twitch:"));
        FUZZ_EXIGIR(m.alerta->cantidad >= 1 && m.alerta->tipo <= 3);
        (void)replay::alertas::titulo_alerta(*m.alerta);
    }
    return 0;
}
