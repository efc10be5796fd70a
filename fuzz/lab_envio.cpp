// A stored lab result of any content becomes at most one community record: its members in
// order, and no longer than the cap unless only the core-to-core table was left out.
// fuzz-enlaza: kestrun_bench_lab
#include <string>

#include "bench/lab/envio.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto j = nucleo::json::analizar(fuzz::texto(datos, largo));
    if (!j) return 0;
    auto l = bench::lab::leer_resultado(*j);
    if (!l) return 0;
    auto r = bench::lab::preparar_envio({*l}, l->etiqueta, 0);
    if (!r) {
        FUZZ_EXIGIR(!l->piezas || !bench::comunidad::fecha_utc(l->fecha));
        return 0;
    }
    FUZZ_EXIGIR(l->piezas && r->first == l->fecha);
    const Json& e = r->second;
    std::string orden;
    for (const auto& [k, _] : e.items()) orden += k + ",";
    FUZZ_EXIGIR(orden == "key,run_at,app_version,versions,nickname,parts,isa,os,scores,data,repetitions,noise,"
                         "settings,curves,warnings,");
    FUZZ_EXIGIR(e["key"] == std::to_string(l->fecha));
    const std::size_t tam = nucleo::json::escribir(e).size();
    FUZZ_EXIGIR(tam <= bench::comunidad::kMaxRegistroLab || e["curves"]["latency"].empty());
    for (const auto& a : e["warnings"]) FUZZ_EXIGIR(a["id"] != "carga");
    return 0;
}
