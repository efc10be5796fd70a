// benchlab_pasar's argument: whatever the page sends, it is read or refused with a sentence, and
// what is read runs with 1 to 3 repetitions and a label of at most 40 characters.
// fuzz-enlaza: kestrun_bench_lab
#include "bench/lab/pasar.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto j = nucleo::json::analizar(fuzz::texto(datos, largo));
    if (!j) return 0;
    auto o = bench::lab::leer_opciones(*j);
    if (!o) {
        FUZZ_EXIGIR(!o.mensaje().empty());
        return 0;
    }
    const auto r = bench::lab::repeticiones_efectivas(o->repeticiones);
    FUZZ_EXIGIR(r >= 1 && r <= 3);
    const std::string e = bench::lab::etiqueta_cortada(o->etiqueta);
    std::size_t caracteres = 0;
    for (unsigned char c : e) caracteres += (c & 0xC0) != 0x80;
    FUZZ_EXIGIR(caracteres <= 40);
    FUZZ_EXIGIR(e.size() <= o->etiqueta.size());
    return 0;
}
