// GOG Galaxy's database, as a file of any bytes: read or refused, never a crash, and what it gives
// keeps the reader's rules. Also the goggame info text and the last-played dates.
// fuzz-enlaza: kestrun_tiendas
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "objetivo.hpp"
#include "tiendas/gog.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    if (auto f = tiendas::fecha_galaxy(texto)) FUZZ_EXIGIR(*f < (std::uint64_t{1} << 40));
    if (auto c = tiendas::cliente_de_info(texto)) FUZZ_EXIGIR(!c->empty());

    char plantilla[] = "/tmp/kestrun-fuzz-galaxy-XXXXXX";
    const int fd = ::mkstemp(plantilla);
    if (fd < 0) return 0;
    ::close(fd);
    {
        std::ofstream o(plantilla, std::ios::binary);
        o.write(texto.data(), static_cast<std::streamsize>(texto.size()));
    }
    if (auto d = tiendas::leer_galaxy(plantilla)) {
        for (const auto& g : d->juegos) {
            FUZZ_EXIGIR(!g.nombre.empty() && g.clave == g.plataforma + "_" + g.id);
            FUZZ_EXIGIR(!g.minutos || *g.minutos > 0);
        }
    }
    std::filesystem::remove(plantilla);
    return 0;
}
