// A process's stat and cmdline files under /proc: any bytes give one listed process (or none)
// with the pid of its folder, and never a crash, in the full listing and in the executable one
// (where the process runs a Wine loader, so its command line is read too). The input is stat, a
// NUL byte, then cmdline.
// fuzz-enlaza: kestrun_plataforma
#include <filesystem>
#include <string>

#include "carpeta.hpp"
#include "objetivo.hpp"
#include "plataforma/procesos.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& raiz_procesos() {
    const fs::path& r = fuzz::carpeta("procesos", {"4242"});
    std::error_code ec;
    if (!fs::is_symlink(r / "4242" / "exe", ec)) fs::create_symlink("/usr/lib/wine/wine64-preloader", r / "4242" / "exe", ec);
    return r;
}

using fuzz::poner;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view t = fuzz::texto(datos, largo);
    const auto corte = t.find('\0');
    poner(raiz_procesos() / "4242" / "stat", t.substr(0, corte));
    poner(raiz_procesos() / "4242" / "cmdline", corte == std::string_view::npos ? std::string_view() : t.substr(corte + 1));

    const auto lista = plataforma::procesos_del_sistema(raiz_procesos())->listar();
    FUZZ_EXIGIR(lista.size() <= 1);
    for (const auto& p : lista) FUZZ_EXIGIR(p.pid == 4242);
    const auto ejecutables = plataforma::procesos_del_sistema(raiz_procesos())->listar_ejecutables();
    FUZZ_EXIGIR(ejecutables.size() <= 1);
    for (const auto& p : ejecutables) FUZZ_EXIGIR(p.pid == 4242 && p.ruta);
    return 0;
}
