// bench.json: any text is a list of benchmark runs or an empty list, and the list written back
// reads back to the same text.
// fuzz-enlaza: kestrun_bench_lab
#include "bench/lab/comunidad.hpp"
#include "carpeta.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("historial_bench", {});
    const fs::path carpeta = raiz / "datos";
    std::error_code ec;
    fs::remove_all(carpeta, ec);
    fs::create_directories(carpeta);
    nucleo::Ambito ambito(nucleo::Contexto::crear(carpeta));
    fuzz::poner(carpeta / "bench.json", fuzz::texto(datos, largo));

    const auto lista = bench::comunidad::leer_resultados();
    for (const auto& r : lista) FUZZ_EXIGIR(!r.mejor || r.valida);
    bench::comunidad::guardar_resultados(lista);
    const auto otra = bench::comunidad::leer_resultados();
    FUZZ_EXIGIR(nucleo::json::escribir(Json(otra)) == nucleo::json::escribir(Json(lista)));
    nucleo::tomar_danados();
    return 0;
}
