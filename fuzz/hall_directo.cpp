// The backend's live copy of the hall, whatever it holds: it replaces the published database's
// versions and lists only when newer, and only with values of their own types.
// fuzz-enlaza: kestrun_bench_lab
#include <string>

#include "bench/lab/hall.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto copia = nucleo::json::analizar(fuzz::texto(datos, largo));
    if (!copia) return 0;
    bench::comunidad::Hall h;
    h.hay = true;
    h.version_cpu = 4;
    h.filas = Json::array({{{"position", 1}}});
    const Json antes = Json(h);
    bench::comunidad::aplicar_copia(*copia, "2024-05-01T00:00:00Z", h);
    const Json despues = Json(h);

    std::string orden;
    for (const auto& [k, _] : despues.items()) orden += k + ",";
    FUZZ_EXIGIR(orden == "ve,hay,version_cpu,version_gpu,filas,lab,version_lab,");
    FUZZ_EXIGIR(despues["ve"] == true && despues["hay"] == true);
    FUZZ_EXIGIR(despues["filas"].is_array() && despues["lab"].is_array());
    for (const char* v : {"version_cpu", "version_gpu", "version_lab"})
        FUZZ_EXIGIR(despues[v].is_null() || despues[v].is_number_unsigned());
    const bool nueva = copia->is_object() && copia->contains("generado") && (*copia)["generado"].is_string() &&
                       (*copia)["generado"].get<std::string>() > "2024-05-01T00:00:00Z";
    if (!nueva) FUZZ_EXIGIR(nucleo::json::iguales(antes, despues));
    return 0;
}
