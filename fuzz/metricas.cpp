// "metricas.json" as the consent reader takes it: a file that reads gives its own switches and is
// left as it was; anything else shares nothing, is kept beside as "metricas.json.dañado" byte for
// byte and replaced by a file that reads as every switch off.
// fuzz-enlaza: kestrun_contribuir
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "carpeta.hpp"
#include "contribuir/metricas.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

namespace fs = std::filesystem;

namespace {

std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("metricas", {});
    const auto entrada = fuzz::texto(datos, largo);
    const fs::path archivo = raiz / "metricas.json";
    fs::path apartado = archivo;
    apartado += ".dañado";
    std::error_code ec;
    fs::remove(apartado, ec);
    fuzz::poner(archivo, entrada);

    nucleo::Ambito ambito(nucleo::Contexto::crear(raiz));
    const contribuir::Metricas m = contribuir::leer_metricas();
    if (auto propio = nucleo::json::registro_de_texto<contribuir::Metricas>(entrada)) {
        FUZZ_EXIGIR(m == *propio);
        FUZZ_EXIGIR(leer(archivo) == entrada);
        FUZZ_EXIGIR(!fs::exists(apartado));
        return 0;
    }
    FUZZ_EXIGIR(m == contribuir::kTodasApagadas);
    FUZZ_EXIGIR(leer(apartado) == entrada);
    auto escrito = nucleo::json::registro_de_texto<contribuir::Metricas>(leer(archivo));
    FUZZ_EXIGIR(escrito && *escrito == contribuir::kTodasApagadas);
    return 0;
}
