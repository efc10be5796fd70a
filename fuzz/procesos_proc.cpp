// A process's stat and cmdline files under /proc: any bytes give the listed processes (or none)
// with the pids of their folders, and never a crash, in the full listing and in the executable one
// (where one process runs a Wine loader and the other a shell, so their command lines are read
// too). The input is stat, a NUL byte, then cmdline, given to both.
// fuzz-enlaza: kestrun_plataforma
#include <filesystem>
#include <string>

#include "carpeta.hpp"
#include "objetivo.hpp"
#include "plataforma/procesos.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& raiz_procesos() {
    const fs::path& r = fuzz::carpeta("procesos", {"4242", "4343"});
    std::error_code ec;
    if (!fs::is_symlink(r / "4242" / "exe", ec)) fs::create_symlink("/usr/lib/wine/wine64-preloader", r / "4242" / "exe", ec);
    if (!fs::is_symlink(r / "4343" / "exe", ec)) fs::create_symlink("/bin/sh", r / "4343" / "exe", ec);
    if (!fs::is_symlink(r / "4343" / "cwd", ec)) fs::create_symlink("/", r / "4343" / "cwd", ec);
    return r;
}

using fuzz::poner;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view t = fuzz::texto(datos, largo);
    const auto corte = t.find('\0');
    poner(raiz_procesos() / "4242" / "stat", t.substr(0, corte));
    const std::string_view linea = corte == std::string_view::npos ? std::string_view() : t.substr(corte + 1);
    poner(raiz_procesos() / "4242" / "cmdline", linea);
    poner(raiz_procesos() / "4343" / "stat", t.substr(0, corte));
    poner(raiz_procesos() / "4343" / "cmdline", linea);

    const auto lista = plataforma::procesos_del_sistema(raiz_procesos())->listar();
    FUZZ_EXIGIR(lista.size() <= 2);
    for (const auto& p : lista) FUZZ_EXIGIR(p.pid == 4242 || p.pid == 4343);
    const auto ejecutables = plataforma::procesos_del_sistema(raiz_procesos())->listar_ejecutables();
    FUZZ_EXIGIR(ejecutables.size() <= 2);
    for (const auto& p : ejecutables) FUZZ_EXIGIR((p.pid == 4242 || p.pid == 4343) && p.ruta);
    return 0;
}
