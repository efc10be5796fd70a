// Rendered event-log records and executable paths: any text decides an end without fault, and a
// record that names none of the executables never makes one unexpected.
// fuzz-enlaza: kestrun_savevyr
#include "objetivo.hpp"
#include "savevyr/cierre.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace c = savevyr::cierre;
    const std::string texto(fuzz::texto(datos, largo));
    const auto exes = c::nombres_exe({texto, "C:\\Juego\\juego.exe"});
    for (const auto& e : exes) FUZZ_EXIGIR(e.ends_with(".exe"));
    (void)c::cierre_por_eventos({texto}, exes);
    FUZZ_EXIGIR(c::cierre_por_eventos({texto}, {}) == savevyr::TipoCierre::normal);
    return 0;
}
