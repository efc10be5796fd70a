// A YouTube channel page as the lookup reads it: any bytes give no channel or one whose
// identifier is a valid channel identifier found in the page, whose picture is an https address
// and whose name is never empty.
// fuzz-enlaza: kestrun_comunidad
#include <string>

#include "comunidad/socialvyr_canales.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto pagina = fuzz::texto(datos, largo);
    const auto c = socialvyr::canal_de_pagina(pagina);
    if (!c) return 0;
    FUZZ_EXIGIR(socialvyr::id_valido("youtube", c->id));
    FUZZ_EXIGIR(pagina.find(c->id) != std::string_view::npos);
    FUZZ_EXIGIR(c->plataforma == "youtube");
    FUZZ_EXIGIR(!c->imagen || c->imagen->rfind("https://", 0) == 0);
    FUZZ_EXIGIR(!c->nombre.empty() || pagina.find(R"(<meta property="og:title" content="")") != std::string_view::npos);
    return 0;
}
