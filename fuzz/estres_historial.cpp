// estres.json: any text is a stress history or an empty list; the list written back reads back
// the same, written identically, and a save leaves at most 50 results with the new one first.
// fuzz-enlaza: kestrun_bench
#include "bench/estres_historial.hpp"
#include "carpeta.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "objetivo.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("estres_historial", {});
    const fs::path carpeta = raiz / "datos";
    std::error_code ec;
    fs::remove_all(carpeta, ec);
    fs::create_directories(carpeta);
    nucleo::Ambito ambito(nucleo::Contexto::crear(carpeta));
    fuzz::poner(carpeta / "estres.json", fuzz::texto(datos, largo));

    namespace estres = bench::estres;
    const auto lista = estres::leer_historial();
    estres::guardar_historial(lista);
    const auto otra = estres::leer_historial();
    FUZZ_EXIGIR(estres::escribir_lista(otra) == estres::escribir_lista(lista));

    bench::Estres nuevo;
    nuevo.fecha = lista.empty() ? 1 : lista.front().fecha;
    nuevo.fin = "completa";
    estres::guardar_resultado(nuevo);
    const auto tras = estres::leer_historial();
    FUZZ_EXIGIR(!tras.empty() && tras.size() <= estres::kMaxHistorial);
    FUZZ_EXIGIR(tras.front().fecha == nuevo.fecha && tras.front().fin == "completa");
    for (std::size_t i = 1; i < tras.size(); ++i) FUZZ_EXIGIR(tras[i].fecha != nuevo.fecha);
    nucleo::tomar_danados();
    return 0;
}
