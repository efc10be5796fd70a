// The Steam client's tool mapping (config.vdf) and a game's app manifest: any bytes tell a tool
// or nothing, never a crash, and a prefix found is always the game's own folder of the library.
// The input is config.vdf, a NUL byte, then the manifest.
// fuzz-enlaza: kestrun_tiendas
#include <filesystem>
#include <string>

#include "carpeta.hpp"
#include "objetivo.hpp"
#include "tiendas/steam.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& steam() { return fuzz::carpeta("compatibilidad", {"config", "steamapps"}); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view t = fuzz::texto(datos, largo);
    const auto corte = t.find('\0');
    fuzz::poner(steam() / "config" / "config.vdf", t.substr(0, corte));
    fuzz::poner(steam() / "steamapps" / "appmanifest_100.acf",
                corte == std::string_view::npos ? std::string_view() : t.substr(corte + 1));
    if (auto c = tiendas::steam::compatibilidad(steam(), "100"))
        FUZZ_EXIGIR(c->prefijo == steam() / "steamapps" / "compatdata" / "100" / "pfx");
    FUZZ_EXIGIR(!tiendas::steam::compatibilidad(steam(), "../100"));
    return 0;
}
