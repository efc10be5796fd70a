// The engines' own files read by the save-location guesses: a Unity "app.info" and a Ren'Py
// script's save directory. Whatever arrives, what is accepted is one folder name that cannot
// climb or name another root.
// fuzz-enlaza: kestrun_savevyr_bd
#include <string>

#include "objetivo.hpp"
#include "savevyr/bd/adivinar.hpp"

namespace bd = savevyr::bd;

namespace {
bool nombre_seguro(const std::string& s) {
    return !s.empty() && s != "." && s != ".." && s.find_first_of("/\\:") == std::string::npos;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::string_view t = fuzz::texto(datos, largo);
    if (auto info = bd::leer_app_info(t)) {
        FUZZ_EXIGIR(nombre_seguro(info->first) && info->first.size() <= 119);
        FUZZ_EXIGIR(nombre_seguro(info->second) && info->second.size() <= 119);
    }
    if (auto dir = bd::leer_save_directory(t); dir && !dir->empty()) {
        FUZZ_EXIGIR(nombre_seguro(*dir));
        FUZZ_EXIGIR(dir->find("..") == std::string::npos);
    }
    return 0;
}
