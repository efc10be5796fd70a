// bench_limites.json and bench_limites_cambiar's argument: whatever the file or the page holds,
// the limits in use are whole numbers within their bounds, and a refused argument leaves the file
// as it was.
// fuzz-enlaza: kestrun_bench
#include <cmath>
#include <fstream>
#include <iterator>

#include "bench/estres_limites.hpp"
#include "carpeta.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

namespace fs = std::filesystem;

namespace {

bool en_cotas(const bench::estres::Limites& l) {
    auto bien = [](float v, float a, float b) { return std::isfinite(v) && v == std::round(v) && v >= a && v <= b; };
    return bien(l.cpu, 70, 105) && bien(l.gpu, 70, 100) && bien(l.hotspot, 80, 120) && bien(l.vram, 80, 120);
}

std::string leer(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("limites_estres", {});
    const fs::path carpeta = raiz / "datos";
    std::error_code ec;
    fs::remove_all(carpeta, ec);
    fs::create_directories(carpeta);
    nucleo::Ambito ambito(nucleo::Contexto::crear(carpeta));
    const std::string texto(fuzz::texto(datos, largo));
    const fs::path archivo = carpeta / "bench_limites.json";

    fuzz::poner(archivo, texto);
    FUZZ_EXIGIR(en_cotas(bench::estres::leer_limites()));

    // The same text as the page's argument.
    fuzz::poner(archivo, "{}");
    if (auto arg = nucleo::json::analizar(texto)) {
        auto r = bench::estres::cambiar_limites(*arg);
        if (r) {
            FUZZ_EXIGIR(en_cotas(*r));
            FUZZ_EXIGIR(bench::estres::leer_limites() == *r);
        } else {
            FUZZ_EXIGIR(leer(archivo) == "{}");
        }
    }
    nucleo::tomar_danados();
    return 0;
}
