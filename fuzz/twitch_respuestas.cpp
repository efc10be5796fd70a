// Twitch's answers: any body of any status maps to a status with JSON (null when it is not JSON);
// a device answer gives a code only with both codes, a secure link on Twitch's site and an
// interval of 1 to 60 seconds; a poll answer gives tokens only with a non-empty access token; a
// key answer gives a non-empty trimmed key.
// fuzz-enlaza: kestrun_replay_directo
#include <string>

#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "objetivo.hpp"
#include "replay/directo/twitch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto bytes = fuzz::texto(datos, largo);
    nucleo::http::Respuesta r;
    r.estado = largo > 0 && datos[0] % 2 ? 200 : 400;
    r.cuerpo = std::string(bytes);
    const auto c = replay::twitch::respuesta_twitch(nucleo::Resultado<nucleo::http::Respuesta>(r));
    FUZZ_EXIGIR(c.ok() && c->cuerpo && c->estado == r.estado);
    const Json& j = *c->cuerpo;
    for (int estado : {200, 400}) {
        if (const auto d = replay::twitch::leer_dispositivo(estado, j)) {
            FUZZ_EXIGIR(estado == 200 && !d->codigo_dispositivo.empty() && !d->codigo_usuario.empty());
            FUZZ_EXIGIR(replay::twitch::enlace_de_twitch(d->enlace) && d->enlace.starts_with("https://"));
            FUZZ_EXIGIR(d->intervalo >= 1 && d->intervalo <= 60);
        }
        const auto s = replay::twitch::leer_sondeo(estado, j);
        if (s.sondeo == replay::twitch::Sondeo::acceso) FUZZ_EXIGIR(estado == 200 && !s.tokens.access.empty());
    }
    if (const auto k = replay::twitch::clave_de_respuesta(j)) {
        FUZZ_EXIGIR(!k->empty() && *k == std::string(nucleo::texto::recortar(*k)));
    }
    (void)replay::twitch::espectadores_de_respuesta(j);
    (void)replay::kick::espectadores_de_respuesta(j);
    return 0;
}
