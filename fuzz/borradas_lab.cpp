// benchlab_borradas.json: whatever the file holds, a deletion leaves a compact list of at most
// 500 dates ending with the one deleted, or the file that was there when it held it already.
// fuzz-enlaza: kestrun_bench_lab
#include <algorithm>
#include <fstream>
#include <iterator>

#include "bench/lab/resultados.hpp"
#include "carpeta.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("borradas_lab", {});
    const fs::path carpeta = raiz / "datos";
    std::error_code ec;
    fs::remove_all(carpeta, ec);
    fs::create_directories(carpeta);
    nucleo::Ambito ambito(nucleo::Contexto::crear(carpeta));
    fuzz::poner(carpeta / "benchlab_borradas.json", fuzz::texto(datos, largo));

    const std::uint64_t fecha = 1'700'000'000;
    FUZZ_EXIGIR(bench::lab::borrar(fecha).empty());
    std::ifstream f(carpeta / "benchlab_borradas.json", std::ios::binary);
    const std::string t((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto j = nucleo::json::analizar(t);
    FUZZ_EXIGIR(j && j->is_array() && j->size() <= bench::lab::kMaxBorradas);
    FUZZ_EXIGIR(std::find(j->begin(), j->end(), Json(fecha)) != j->end());
    nucleo::tomar_danados();
    return 0;
}
