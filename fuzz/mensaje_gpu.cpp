// A GPU child's line as the stress run reads it: any text is a message or an invalid line, never a
// crash; a message read again from its own fields gives the same record.
// fuzz-enlaza: kestrun_bench
#include <fmt/core.h>

#include "bench/estres_gpu.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto m = bench::estres::leer_mensaje_gpu(fuzz::texto(datos, largo));
    if (!m) return 0;
    // The array form of the same record reads back to the same fields.
    std::string error = "null";
    if (m->error) {
        error = "\"";
        for (char c : *m->error) {
            if (c == '"' || c == '\\') error += '\\';
            if (static_cast<unsigned char>(c) < 0x20) {
                error += fmt::format("\\u{:04x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
                continue;
            }
            error += c;
        }
        error += "\"";
    }
    const std::string cancelada = m->cancelada ? (*m->cancelada ? "true" : "false") : "null";
    const std::string errores = m->estres ? fmt::format("{{\"errores\":{}}}", m->estres->errores) : "null";
    const auto otra = bench::estres::leer_mensaje_gpu("[" + errores + "," + error + "," + cancelada + "]");
    FUZZ_EXIGIR(otra.has_value());
    FUZZ_EXIGIR(otra->error == m->error);
    FUZZ_EXIGIR(otra->cancelada == m->cancelada);
    FUZZ_EXIGIR(otra->estres.has_value() == m->estres.has_value());
    if (m->estres) FUZZ_EXIGIR(otra->estres->errores == m->estres->errores);
    return 0;
}
