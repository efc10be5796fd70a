// The aim trainer's cached copy of a backend row, read while the backend is not due to be asked:
// any bytes give the cached "datos", null for a cache without them, or nothing for a file that
// is not JSON; no file beside it is touched.
// fuzz-enlaza: kestrun_supabase
// fuzz-compila: src/aimvyr/cache.cpp
#include "carpeta.hpp"
#include "aimvyr/cache.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "objetivo.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("aimvyr_cache", {"datos"});
    nucleo::Ambito ambito(nucleo::Contexto::crear(raiz / "datos"));
    const auto texto = fuzz::texto(datos, largo);
    fuzz::poner(raiz / "datos" / "aimvyr_hall.json", texto);
    aimvyr::MarcaCache marca;
    marca.ultima = nucleo::reloj::monotono();  // asked a moment ago: the cache alone answers
    const auto r = aimvyr::leer_cache("aimvyr_hall", "aimvyr_hall.json", marca);
    const auto j = nucleo::json::analizar(texto);
    FUZZ_EXIGIR(r.has_value() == j.ok());
    if (r) {
        const Json esperado = j->is_object() && j->contains("datos") ? (*j)["datos"] : Json(nullptr);
        FUZZ_EXIGIR(*r == esperado);
    }
    std::size_t archivos = 0;
    for (const auto& e : fs::directory_iterator(raiz / "datos")) archivos += e.is_regular_file();
    FUZZ_EXIGIR(archivos == 1);
    return 0;
}
