// The rules database file: any bytes in place of "VornelleKestrun.db" load as some rules or none,
// and the community table is present exactly when the file opens.
// fuzz-enlaza: kestrun_savevyr_bd
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "objetivo.hpp"
#include "savevyr/bd/base.hpp"
#include "savevyr/bd/comunidad.hpp"
#include "savevyr/bd/reglas.hpp"
#include "savevyr/bd/tablas.hpp"

namespace bdv = savevyr::bd_vornelle;
namespace fs = std::filesystem;

namespace {

// A data folder of this process only, so nothing of the real user's is read.
const fs::path& carpeta() {
    static const fs::path c = [] {
        fs::path raiz = fs::temp_directory_path() / ("fuzz_reglas_bd." + std::to_string(::getpid()));
        ::setenv("APPDATA", raiz.c_str(), 1);
        fs::path datos = raiz / "com.vornelle.kestrun";
        fs::create_directories(datos);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::temp_directory_path() / ("fuzz_reglas_bd." + std::to_string(::getpid())), ec);
        });
        return datos;
    }();
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& c = carpeta();
    {
        std::ofstream f(c / bdv::kArchivoBd, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(datos), static_cast<std::streamsize>(largo));
    }
    bdv::Tablas t;
    bdv::cargar_reglas(t, c);
    bool abre = static_cast<bool>(bdv::abrir_bd(c));
    bool presente = t.comunidad.leer([](const auto* x) { return x != nullptr; });
    FUZZ_EXIGIR(presente == abre);
    (void)bdv::excluida_generica(t, "HKCU\\Software\\Vendor\\Juego");
    (void)bdv::juegos_con_rutas(t);
    (void)bdv::comunidad_de(t, "steam:1");
    return 0;
}
