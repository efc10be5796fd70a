// A clip's ".enlace" companion, read from the file as the listing reads it: a link only when the
// trimmed text is valid, longer than 7 characters and begins with "https://", and the link read
// back from a file holding it is the same.
// fuzz-enlaza: kestrun_replay
#include <string>

#include "carpeta.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"
#include "replay/clips_carpeta.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto& c = fuzz::carpeta("replay_enlace", {});
    const std::string texto(fuzz::texto(datos, largo));
    fuzz::poner(c / "clip.enlace", texto);
    const auto leido = replay::leer_enlace(c / "clip.mkv");
    if (largo <= 4096) FUZZ_EXIGIR(leido == replay::enlace_de_texto(texto));
    if (!leido) return 0;
    FUZZ_EXIGIR(leido->size() > 7 && leido->rfind("https://", 0) == 0);
    FUZZ_EXIGIR(nucleo::utf8::es_valido(*leido));
    // Compared as bytes: a link may end in a letter beyond ASCII, whose bytes are above 0x7F.
    FUZZ_EXIGIR(static_cast<unsigned char>(leido->front()) > ' ' && static_cast<unsigned char>(leido->back()) > ' ');
    fuzz::poner(c / "clip.enlace", *leido);
    FUZZ_EXIGIR(replay::leer_enlace(c / "clip.mkv") == leido);
    return 0;
}
