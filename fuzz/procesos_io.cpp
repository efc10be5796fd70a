// A process's io and status files under /proc: any bytes give counters and a user or nothing,
// never a crash. The input is io, a NUL byte, then status.
// fuzz-enlaza: kestrun_plataforma
#include <filesystem>
#include <string>

#include "carpeta.hpp"
#include "objetivo.hpp"
#include "plataforma/procesos.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& raiz_io() { return fuzz::carpeta("procesos_io", {"4242"}); }

using fuzz::poner;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view t = fuzz::texto(datos, largo);
    const auto corte = t.find('\0');
    poner(raiz_io() / "4242" / "io", t.substr(0, corte));
    poner(raiz_io() / "4242" / "status", corte == std::string_view::npos ? std::string_view() : t.substr(corte + 1));

    auto p = plataforma::procesos_del_sistema(raiz_io());
    (void)p->contadores_io(4242);
    if (auto u = p->usuario(4242)) FUZZ_EXIGIR(!u->empty() && u->find_first_not_of("0123456789") == std::string::npos);
    return 0;
}
