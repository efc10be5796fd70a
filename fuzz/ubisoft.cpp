// Ubisoft's cache files: any bytes as a protobuf message, a configurations file, an ownership
// file and a settings text, never reading past what they hold.
// fuzz-enlaza: kestrun_tiendas
#include "objetivo.hpp"
#include "tiendas/ubisoft.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    if (auto c = tiendas::campos_protobuf(texto)) {
        std::size_t total = 0;
        for (const auto& f : *c) total += f.bytes ? f.bytes->size() : 0;
        FUZZ_EXIGIR(total <= largo);
    }
    for (const auto& [id, n] : tiendas::leer_configuraciones(texto)) FUZZ_EXIGIR(!n.empty());
    (void)tiendas::leer_propiedad(texto);
    if (auto n = tiendas::nombre_de_ajustes(texto)) {
        FUZZ_EXIGIR(!n->empty() && n->front() != ' ' && n->back() != ' ');
        FUZZ_EXIGIR(n->find("  ") == std::string::npos);
    }
    return 0;
}
