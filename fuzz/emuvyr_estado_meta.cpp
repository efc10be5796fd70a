// estado.json of a stored save state and en_curso.json of a capture under way: any text is a
// record or refused with a sentence, and a record written back reads as the same record.
// fuzz-enlaza: kestrun_emuvyr_partidas
#include "emuvyr/partidas/automaticos.hpp"
#include "emuvyr/partidas/estados.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    if (auto m = emuvyr::partidas::leer_meta_texto(texto)) {
        const auto escrito = emuvyr::partidas::escribir_meta(*m);
        if (!escrito.empty()) {
            auto otra = emuvyr::partidas::leer_meta_texto(escrito);
            FUZZ_EXIGIR(static_cast<bool>(otra));
            FUZZ_EXIGIR(*otra == *m);
        }
    } else {
        FUZZ_EXIGIR(!m.mensaje().empty());
    }
    auto e = emuvyr::partidas::leer_en_curso_texto(texto);
    if (!e) FUZZ_EXIGIR(!e.mensaje().empty());
    return 0;
}
