// The Epic store's product document: any bytes give no JSON or the Windows details, whose lines
// always carry one of the four compared labels and read as a requirement set or nothing.
// fuzz-enlaza: kestrun_fichas
#include "fichas/requisitos.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    const auto slug = requisitos::slug_epic(texto);
    FUZZ_EXIGIR(slug.empty() || (slug.front() != '-' && slug.back() != '-'));
    FUZZ_EXIGIR(slug.find("--") == std::string::npos);
    auto j = nucleo::json::analizar(texto);
    if (!j) return 0;
    auto detalles = requisitos::detalles_windows(*j);
    if (!detalles) return 0;
    FUZZ_EXIGIR(detalles->is_array());
    for (const char* clave : {"minimum", "recommended"}) {
        for (const auto& l : requisitos::lineas_epic(*detalles, clave)) {
            FUZZ_EXIGIR(l.starts_with("Video Memory: ") || l.starts_with("Graphics: ") || l.starts_with("Processor: ") ||
                        l.starts_with("Memory: "));
        }
    }
    return 0;
}
