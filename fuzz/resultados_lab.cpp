// benchlab.json: any text is a list of lab results or an empty list, and the list written back
// reads back the same, written identically.
// fuzz-enlaza: kestrun_bench_lab
#include "bench/lab/resultados.hpp"
#include "carpeta.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("resultados_lab", {});
    const fs::path carpeta = raiz / "datos";
    std::error_code ec;
    fs::remove_all(carpeta, ec);
    fs::create_directories(carpeta);
    nucleo::Ambito ambito(nucleo::Contexto::crear(carpeta));
    fuzz::poner(carpeta / "benchlab.json", fuzz::texto(datos, largo));

    const auto lista = bench::lab::leer_resultados();
    std::size_t mejores = 0;
    for (const auto& l : lista) {
        FUZZ_EXIGIR(!l.os.empty());
        FUZZ_EXIGIR(!l.mejor || (l.valida && l.puntos.total));
        mejores += l.mejor;
    }
    FUZZ_EXIGIR(mejores <= lista.size());
    bench::lab::guardar_resultados(lista);
    const auto otra = bench::lab::leer_resultados();
    FUZZ_EXIGIR(bench::lab::escribir_resultado(otra) == bench::lab::escribir_resultado(lista));
    nucleo::tomar_danados();
    return 0;
}
