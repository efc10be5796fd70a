// A process's stat and cmdline files under /proc: any bytes give one listed process (or none)
// with the pid of its folder, and never a crash. The input is stat, a NUL byte, then cmdline.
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
        fs::path p = fs::temp_directory_path() / ("kestrun_fuzz_procesos_" + std::to_string(::getpid()));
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
    poner(raiz() / "4242" / "stat", t.substr(0, corte));
    poner(raiz() / "4242" / "cmdline", corte == std::string_view::npos ? std::string_view() : t.substr(corte + 1));

    const auto lista = plataforma::procesos_del_sistema(raiz())->listar();
    FUZZ_EXIGIR(lista.size() <= 1);
    for (const auto& p : lista) FUZZ_EXIGIR(p.pid == 4242);
    return 0;
}
