// Crosshair share codes as users paste them: any text is a crosshair within the import's limits
// or one of the two refusals, its own code is of the safe alphabet and reads back the same, and
// drawing it stays within the largest picture.
// fuzz-enlaza: kestrun_plataforma
// fuzz-compila: src/mirilla/mirilla.cpp src/mirilla/capas.cpp src/mirilla/codigo.cpp src/mirilla/dibujar.cpp src/mirilla/superpuesta.cpp
#include <algorithm>
#include <cctype>

#include "mirilla/codigo.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto r = mirilla::importar_codigo(fuzz::texto(datos, largo));
    if (!r) {
        FUZZ_EXIGIR(r.error().plantilla == "No es un código de mirilla de Vornelle (empieza por VRNQ-MIRA-)" ||
                    r.error().plantilla == "El código está incompleto o mal copiado");
        return 0;
    }
    const mirilla::Mirilla& m = *r;
    FUZZ_EXIGIR(m.grosor <= 20 && m.punto_tam <= 20 && m.contorno <= 5);
    FUZZ_EXIGIR(m.largo <= 100 && m.separacion <= 100 && m.radio <= 100);
    FUZZ_EXIGIR(m.dx >= -100 && m.dx <= 100 && m.dy >= -100 && m.dy <= 100);
    const std::string c = mirilla::exportar_codigo(m);
    FUZZ_EXIGIR(c.starts_with(mirilla::kPrefijoCodigo));
    FUZZ_EXIGIR(std::all_of(c.begin() + 10, c.end(), [](char x) {
        return std::isalnum(static_cast<unsigned char>(x)) || x == '-' || x == '_';
    }));
    auto otra = mirilla::importar_codigo(c);
    FUZZ_EXIGIR(otra && *otra == m);
    const auto img = mirilla::renderizar(m, {0, 0, 1920, 1080}, 1.0);
    FUZZ_EXIGIR(img.mascara.n <= 401 && img.lado <= 402);
    FUZZ_EXIGIR(img.pixeles.size() == std::size_t{img.lado} * img.lado);
    return 0;
}
