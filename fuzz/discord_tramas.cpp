// The Discord IPC frame reader: a frame is read only when its whole body is there, never beyond
// the 64 KiB bound whatever length the header announces, and what it reads encodes back to the
// same bytes.
// fuzz-enlaza: kestrun_replay_directo
#include <string>

#include "objetivo.hpp"
#include "replay/directo/discord.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::string_view resto = fuzz::texto(datos, largo);
    for (int i = 0; i < 64; ++i) {
        const auto l = discord::leer_trama(resto);
        if (l.estado != discord::EstadoLectura::lista) {
            FUZZ_EXIGIR(l.trama.cuerpo.empty());
            break;
        }
        FUZZ_EXIGIR(l.trama.cuerpo.size() <= discord::kTopeTrama);
        FUZZ_EXIGIR(l.consumidos == 8 + l.trama.cuerpo.size() && l.consumidos <= resto.size());
        FUZZ_EXIGIR(discord::codificar_trama(l.trama.op, l.trama.cuerpo) == resto.substr(0, l.consumidos));
        resto.remove_prefix(l.consumidos);
    }
    return 0;
}
