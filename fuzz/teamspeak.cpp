// A ClientQuery reply line: any bytes split into records without failing, and every value
// escaped for a command comes back unchanged through the records of "clave=<escaped>".
// fuzz-enlaza: kestrun_replay_directo
#include "objetivo.hpp"
#include "replay/directo/teamspeak_protocolo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string texto(fuzz::texto(datos, largo));
    auto rs = teamspeak::registros(texto);
    FUZZ_EXIGIR(!rs.empty());
    std::size_t barras = 0;
    for (char c : texto) barras += c == '|';
    FUZZ_EXIGIR(rs.size() == barras + 1);
    auto vuelta = teamspeak::registros("clave=" + teamspeak::escapar(texto));
    FUZZ_EXIGIR(vuelta.size() == 1 && vuelta[0].at("clave") == texto);
    return 0;
}
