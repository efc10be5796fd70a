// A channel's live page as the live check reads it: any bytes give not live, or live with an
// 11-character video id that the page's canonical watch link names, only when the page says it
// is live now and not merely scheduled.
// fuzz-enlaza: kestrun_comunidad
#include <string>

#include "comunidad/socialvyr_lista.hpp"
#include "comunidad/socialvyr_revisar.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto pagina = fuzz::texto(datos, largo);
    const auto d = socialvyr::directo_de_pagina(pagina);
    if (!d) return 0;
    FUZZ_EXIGIR(socialvyr::id_video_valido(d->video));
    FUZZ_EXIGIR(pagina.find(R"(<link rel="canonical" href="https://www.youtube.com/watch?v=)" + d->video + "\"") !=
                std::string_view::npos);
    FUZZ_EXIGIR(pagina.find(R"("isLiveNow":true)") != std::string_view::npos);
    FUZZ_EXIGIR(pagina.find(R"("isUpcoming":true)") == std::string_view::npos);
    FUZZ_EXIGIR(d->titulo.size() <= pagina.size());
    return 0;
}
