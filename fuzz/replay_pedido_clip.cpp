// A "clips" request's query: whatever it holds, what is served is a file below the recordings
// folder with one of the three content types, a track only for a clip, and a refusal is 400 or 404.
// fuzz-enlaza: kestrun_replay
#include <string>

#include "carpeta.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"
#include "replay/clips_carpeta.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace fs = std::filesystem;
    static const fs::path& raiz = []() -> const fs::path& {
        const fs::path& r = fuzz::carpeta("replay_pedido_clip", {"Replayvyr/J", "fuera"});
        fuzz::poner(r / "Replayvyr/J/a.mkv", "x");
        fuzz::poner(r / "Replayvyr/J/b.wav", "x");
        fuzz::poner(r / "Replayvyr/J/c.txt", "x");
        fuzz::poner(r / "fuera/d.mkv", "x");
        return r;
    }();
    const std::string texto(fuzz::texto(datos, largo));
    FUZZ_EXIGIR(nucleo::utf8::es_valido(replay::decodificar_por_ciento(texto)));
    // "@" stands for the fixture's root, so inputs can name its files.
    std::string consulta;
    for (char ch : texto) consulta += ch == '@' ? raiz.string() : std::string(1, ch);
    const auto p = replay::pedido_de_clip(consulta, raiz / "Replayvyr");
    if (p.estado != 0) {
        FUZZ_EXIGIR(p.estado == 400 || p.estado == 404);
        return 0;
    }
    FUZZ_EXIGIR(p.ruta.string().rfind((fs::canonical(raiz / "Replayvyr") / "").string(), 0) == 0);
    FUZZ_EXIGIR(p.tipo == "video/x-matroska" || p.tipo == "video/mp4" || p.tipo == "audio/wav");
    if (p.tipo == "audio/wav") FUZZ_EXIGIR(!p.pista);
    return 0;
}
