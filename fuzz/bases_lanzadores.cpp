// Amazon's and itch's SQLite databases: any file, whole or damaged, opens read-only and gives a
// list of games or nothing, never a crash.
// fuzz-enlaza: kestrun_tiendas
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "objetivo.hpp"
#include "tiendas/amazon.hpp"
#include "tiendas/itch.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    std::string ruta = "/tmp/kestrun-fuzz-baseXXXXXX";
    int fd = ::mkstemp(ruta.data());
    if (fd < 0) return 0;
    bool escrito = ::write(fd, datos, largo) == static_cast<ssize_t>(largo);
    ::close(fd);
    if (escrito) {
        for (const auto& j : tiendas::amazon::juegos_de(ruta)) FUZZ_EXIGIR(j.id.starts_with("amazon:"));
        auto ninguno = [](const std::filesystem::path&) { return std::optional<std::filesystem::path>(); };
        for (const auto& j : tiendas::itch::juegos_de(ruta, ninguno)) FUZZ_EXIGIR(j.id.starts_with("itch:"));
    }
    ::unlink(ruta.c_str());
    return 0;
}
