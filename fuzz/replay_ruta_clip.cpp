// A path from the page is accepted only as a clip file of the recordings folder: whatever the
// text, an accepted answer is a resolved path below the folder with a clip extension, and the
// answer passes the check again unchanged.
// fuzz-enlaza: kestrun_replay
#include <string>

#include "carpeta.hpp"
#include "nucleo/texto.hpp"
#include "objetivo.hpp"
#include "replay/clips_carpeta.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace fs = std::filesystem;
    static const fs::path& raiz = [] () -> const fs::path& {
        const fs::path& r = fuzz::carpeta("replay_ruta_clip", {"Replayvyr/Juego/Clips", "fuera"});
        fuzz::poner(r / "Replayvyr/Juego/a.mkv", "x");
        fuzz::poner(r / "Replayvyr/Juego/Clips/B.MP4", "x");
        fuzz::poner(r / "Replayvyr/Juego/c.txt", "x");
        fuzz::poner(r / "fuera/d.mkv", "x");
        std::error_code ec;
        fs::create_symlink(r / "fuera/d.mkv", r / "Replayvyr/Juego/e.mkv", ec);
        return r;
    }();
    const fs::path carpeta = raiz / "Replayvyr";
    // The input is a path relative to the fixture's root, so it can reach every file there.
    const std::string ruta = (raiz / "").string() + std::string(fuzz::texto(datos, largo));
    auto r = replay::ruta_de_clip_en(carpeta, ruta);
    if (!r) return 0;
    const fs::path aceptada(*r);
    const std::string e = nucleo::texto::minusculas_ascii(aceptada.extension().string());
    FUZZ_EXIGIR(e == ".mkv" || e == ".mp4");
    FUZZ_EXIGIR(aceptada.string().rfind((fs::canonical(carpeta) / "").string(), 0) == 0);
    FUZZ_EXIGIR(aceptada.parent_path().string().find("fuera") == std::string::npos);
    auto otra = replay::ruta_de_clip_en(carpeta, *r);
    FUZZ_EXIGIR(otra.ok() && *otra == *r);
    return 0;
}
