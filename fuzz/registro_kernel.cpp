// The kernel's log lines and the hardware-error queries: any bytes are a kmsg record or nothing,
// and any text is one of the understood queries or nothing; what is understood reads back the same.
// fuzz-enlaza: kestrun_plataforma
#include <string>

#include "objetivo.hpp"
#include "plataforma/registro_kernel.hpp"

namespace rk = plataforma::registro_kernel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string texto(fuzz::texto(datos, largo));
    if (auto l = rk::leer_kmsg(texto)) {
        FUZZ_EXIGIR(l->mensaje.find('\n') == std::string::npos);
        FUZZ_EXIGIR(l->mensaje.size() < texto.size());
        auto c = rk::clasificar(l->mensaje);
        FUZZ_EXIGIR((c == rk::Clase::ninguna) == (rk::evento_de(c) == 0));
    }
    if (auto q = rk::interpretar(texto)) {
        std::string otra = "*[System[Provider[@Name='" + q->proveedor + "']";
        if (q->evento) otra += " and (EventID=" + std::to_string(*q->evento) + ")";
        otra += " and TimeCreated[timediff(@SystemTime) <= " + std::to_string(q->ventana_ms) + "]]]";
        auto r = rk::interpretar(otra);
        FUZZ_EXIGIR(r && r->proveedor == q->proveedor && r->evento == q->evento && r->ventana_ms == q->ventana_ms);
    }
    return 0;
}
