// A process's io and status files under /proc: any bytes give counters and a user or nothing,
// never a crash. The input is io, a NUL byte, then status.
// fuzz-enlaza: kestrun_nucleo
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "objetivo.hpp"
#include "plataforma/procesos.hpp"

namespace {

namespace fs = std::filesystem;

const fs::path& raiz() {
    static const fs::path r = [] {
        fs::path p = fs::temp_directory_path() / ("kestrun_fuzz_procesos_io_" + std::to_string(::getpid()));
        fs::create_directories(p / "4242");
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(raiz(), ec);
        });
        return p;
    }();
    return r;
}

void poner(const fs::path& ruta, std::string_view bytes) {
    std::ofstream f(ruta, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view t = fuzz::texto(datos, largo);
    const auto corte = t.find('\0');
    poner(raiz() / "4242" / "io", t.substr(0, corte));
    poner(raiz() / "4242" / "status", corte == std::string_view::npos ? std::string_view() : t.substr(corte + 1));

    auto p = plataforma::procesos_del_sistema(raiz());
    (void)p->contadores_io(4242);
    if (auto u = p->usuario(4242)) FUZZ_EXIGIR(!u->empty() && u->find_first_not_of("0123456789") == std::string::npos);
    return 0;
}
