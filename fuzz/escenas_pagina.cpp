// The scene set the streaming page sends: any JSON value is a set or an error that carries one of
// the reader's pieces; a set read writes and reads back the same, and normalising it twice changes
// nothing more than once.
// fuzz-enlaza: kestrun_replay
#include <string>

#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "replay/directo_ajustes.hpp"
#include "replay/escena.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace aj = replay::ajustes;
    auto j = nucleo::json::analizar(fuzz::texto(datos, largo));
    if (!j) return 0;
    auto e = nucleo::json::a_registro<aj::Escenas>(*j);
    if (!e) {
        const std::string& m = e.mensaje();
        FUZZ_EXIGIR(m.find("invalid type") != std::string::npos || m.find("invalid value") != std::string::npos ||
                    m.find("invalid length") != std::string::npos || m.find("missing field") != std::string::npos);
        return 0;
    }
    auto otra = nucleo::json::a_registro<aj::Escenas>(Json(*e));
    FUZZ_EXIGIR(static_cast<bool>(otra));
    const auto normal = replay::escena::normalizar_escenas(*e);
    FUZZ_EXIGIR(replay::escena::normalizar_escenas(normal) == normal);
    return 0;
}
