// The community's hardware statistics: any file in place of the rules database reads as an answer
// ("ok" with at least one category, or "sin_datos"), never a crash; and the meta values' readers
// agree with what they accept.
// fuzz-enlaza: kestrun_savevyr_bd
// fuzz-compila: src/comunidad/estadisticas.cpp
#include <filesystem>

#include "carpeta.hpp"
#include "comunidad/estadisticas.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "savevyr/bd/base.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string texto(fuzz::texto(datos, largo));
    if (auto v = comunidad::entero_decimal(texto)) FUZZ_EXIGIR(comunidad::entero_decimal(std::to_string(*v)) == v);
    FUZZ_EXIGIR(comunidad::fecha_de(texto).size() == 0 || comunidad::fecha_de(texto).size() == 10);
    FUZZ_EXIGIR(comunidad::columnas_de(texto).is_array());

    const fs::path& raiz = fuzz::carpeta("estadisticas_hw", {});
    fuzz::poner(raiz / savevyr::bd_vornelle::kArchivoBd, texto);
    const Json r = comunidad::estadisticas_hw(raiz);
    FUZZ_EXIGIR(r["estado"] == "ok" || r["estado"] == "sin_datos");
    if (r["estado"] == "ok") FUZZ_EXIGIR(!r["datos"]["categorias"].empty());
    return 0;
}
