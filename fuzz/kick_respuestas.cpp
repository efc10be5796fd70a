// Kick's answers: any body of any status maps to a status with JSON (null when it is not JSON),
// a channel answer gives a key only when it is a non-empty trimmed text, and a token answer gives
// a pair only with a non-empty access token.
// fuzz-enlaza: kestrun_replay_directo
#include <string>

#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"
#include "replay/directo/kick.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto bytes = fuzz::texto(datos, largo);
    nucleo::http::Respuesta r;
    r.estado = largo > 0 && datos[0] % 2 ? 200 : 401;
    r.cuerpo = std::string(bytes);
    const auto c = replay::kick::leer_respuesta(nucleo::Resultado<nucleo::http::Respuesta>(r));
    FUZZ_EXIGIR(c.ok() && c->cuerpo && c->estado == r.estado);
    const Json& j = *c->cuerpo;
    if (const auto canal = replay::kick::canal_de_respuesta(j)) {
        FUZZ_EXIGIR(!canal->clave.empty());
        FUZZ_EXIGIR(canal->clave == std::string(nucleo::texto::recortar(canal->clave)));
    }
    for (int estado : {200, 400}) {
        const auto t = replay::kick::tokens_de_respuesta(estado, j);
        if (t) FUZZ_EXIGIR(estado == 200 && !t->access.empty());
    }
    return 0;
}
