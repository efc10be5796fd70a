// The clip server's request heads: any bytes are refused or become a request for the handler,
// and no header value can break the answer's header block.
// fuzz-enlaza: kestrun_replay
#include <string>

#include "replay/clips_local.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    using namespace replay;
    auto cabecera = clips_local::leer_cabecera(fuzz::texto(datos, largo));
    if (!cabecera) return 0;
    auto d = clips_local::decidir(*cabecera, "0123456789abcdef");
    if (d.peticion) {
        FUZZ_EXIGIR(!d.peticion->ruta.empty() && d.peticion->ruta.front() == '/');
        FUZZ_EXIGIR(d.peticion->metodo == "GET");
        FUZZ_EXIGIR(cabecera->metodo == "GET" || cabecera->metodo == "HEAD");
    } else {
        FUZZ_EXIGIR(d.estado == 400 || d.estado == 404 || d.estado == 405);
    }
    // The request's own headers echoed in an answer stand for any value an answer may carry.
    puente::RespuestaEsquema r;
    r.cabeceras = cabecera->cabeceras;
    r.cuerpo = "cuerpo";
    for (bool solo : {true, false}) {
        auto s = clips_local::escribir_respuesta(r, solo);
        auto fin = s.find("\r\n\r\n");
        FUZZ_EXIGIR(fin != std::string::npos);
        FUZZ_EXIGIR(s.size() == fin + 4 + (solo ? 0 : r.cuerpo.size()));
        for (std::size_t i = 0; i < fin; ++i)
            if (s[i] == '\n') FUZZ_EXIGIR(i > 0 && s[i - 1] == '\r');
            else if (s[i] == '\r') FUZZ_EXIGIR(s[i + 1] == '\n');
    }
    return 0;
}
