// What the user pastes or types when following a channel: the first byte picks the platform
// chosen beside it (none, "twitch", "kick", "youtube" or a wrong-case one), the rest is the text.
// Any bytes give no channel, or one whose Twitch or Kick id passes its platform's rules and whose
// YouTube reference is of a form the lookup knows.
// fuzz-enlaza: kestrun_comunidad
#include <string>

#include "comunidad/socialvyr_lista.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    if (largo == 0) return 0;
    static constexpr const char* kPlataformas[] = {"", "twitch", "kick", "youtube", "Twitch"};
    const std::string_view plataforma = kPlataformas[datos[0] % 5];
    const auto texto = fuzz::texto(datos + 1, largo - 1);
    const auto r = socialvyr::reconocer(texto, plataforma);
    if (!r) return 0;
    if (r->plataforma == "twitch" || r->plataforma == "kick") {
        FUZZ_EXIGIR(socialvyr::id_valido(r->plataforma, r->id));
        return 0;
    }
    FUZZ_EXIGIR(r->plataforma == "youtube");
    const std::string_view id = r->id;
    const bool video = id.rfind("video/", 0) == 0 && socialvyr::id_video_valido(id.substr(6));
    const bool nombre = (id.rfind("user/", 0) == 0 && id.size() > 5) || (id.rfind("c/", 0) == 0 && id.size() > 2);
    FUZZ_EXIGIR(!id.empty());
    FUZZ_EXIGIR(id.find('/') == std::string_view::npos || video || nombre);
    return 0;
}
