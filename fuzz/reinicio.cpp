// reinicio.json, the marker a restart leaves for the next start: whatever the file holds, taking it
// removes it; a marker taken is younger than its life, and writing it again and taking that at the
// same moment gives the same marker.
// fuzz-enlaza: kestrun_app
#include <filesystem>
#include <fstream>
#include <string>

#include "app/preparar.hpp"
#include "carpeta.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

namespace fs = std::filesystem;
namespace prep = app::preparar;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("reinicio", {});
    // A fixed moment: the file's own "escrito" decides the age, on both sides of it.
    constexpr std::int64_t kAhora = 1'800'000'000;
    fuzz::poner(raiz / prep::kArchivoReinicio, fuzz::texto(datos, largo));
    const auto r = prep::tomar_reinicio(raiz, kAhora);
    FUZZ_EXIGIR(!fs::exists(raiz / prep::kArchivoReinicio));
    if (!r) return 0;
    FUZZ_EXIGIR(r->escrito > kAhora - prep::kVidaReinicio);
    fuzz::poner(raiz / prep::kArchivoReinicio, nucleo::json::escribir(Json(*r)));
    const auto otra = prep::tomar_reinicio(raiz, kAhora);
    FUZZ_EXIGIR(otra && Json(*otra) == Json(*r));
    FUZZ_EXIGIR(!fs::exists(raiz / prep::kArchivoReinicio));
    return 0;
}
