// A copy file: any bytes are a sound copy or a damaged one, never a crash; a sound copy's index
// reads on its own too.
// fuzz-enlaza: kestrun_savevyr
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "objetivo.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/prueba/entorno_variables.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/copias.hpp"

namespace {
struct SinReglas final : savevyr::ReglasGuardado {
    std::vector<savevyr::ReglaExclusion> reglas_guardado() override { return {}; }
};
struct SinMovidos final : savevyr::ArchivosMovidos {
    std::optional<std::string> ruta_movida(const std::string&, const std::string&) override { return std::nullopt; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    // No data folder: the signing key lives in memory and nothing is written but the input.
    static savevyr::Estado* estado = [] {
        plataforma::fijar_entorno(std::make_shared<plataforma::prueba::EntornoDeVariables>());
        return new savevyr::Estado(std::nullopt, std::nullopt, {std::make_shared<SinReglas>(), std::make_shared<SinMovidos>()});
    }();
    static const std::filesystem::path ruta =
        std::filesystem::temp_directory_path() / ("fuzz_savevyr_copia_" + std::to_string(::getpid()) + ".zip");
    if (FILE* f = std::fopen(ruta.c_str(), "wb")) {
        std::fwrite(datos, 1, largo, f);
        std::fclose(f);
    } else {
        return 0;
    }
    auto r = savevyr::copias::verificar_copia(*estado, ruta);
    if (r) {
        int e = 0;
        zip_t* z = zip_open(ruta.c_str(), ZIP_RDONLY, &e);
        FUZZ_EXIGIR(z != nullptr);
        FUZZ_EXIGIR(static_cast<bool>(savevyr::copias::comprobar_copia(*estado, z)));
        zip_discard(z);
    }
    (void)savevyr::copias::es_de_otro_juego(*estado, ruta, "steam:1");
    std::remove(ruta.c_str());
    return 0;
}
