// The Kick sign-in listener's request heads: any bytes are some other request, someone else's
// visit, a refusal or a code, and only a request for the redirect path with this attempt's state
// refuses or gives one.
// fuzz-enlaza: kestrun_replay_directo
#include <string>

#include "nucleo/utf8.hpp"
#include "objetivo.hpp"
#include "replay/directo/kick.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    using replay::kick::Visita;
    const auto bytes = fuzz::texto(datos, largo);
    const auto l = replay::kick::leer_visita(bytes, "EstadoBueno");
    FUZZ_EXIGIR((l.visita == Visita::codigo) == !l.codigo.empty());
    FUZZ_EXIGIR(nucleo::utf8::es_valido(l.codigo));
    if (l.visita != Visita::otra) FUZZ_EXIGIR(bytes.find("/kick?") != std::string_view::npos);
    if (l.visita == Visita::codigo || l.visita == Visita::rechazada)
        FUZZ_EXIGIR(bytes.find("state=EstadoBueno") != std::string_view::npos);
    if (l.visita == Visita::codigo) FUZZ_EXIGIR(l.codigo.find('&') == std::string::npos);
    return 0;
}
