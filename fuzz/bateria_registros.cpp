// The battery readers' logs as the diagnostics page joins them: the input, cut at NUL bytes, is
// each log in order ("-" leaves one out). The join is every non-blank log whole, after its
// header, in order; nothing else, and nothing of a log that is missing or blank.
// fuzz-enlaza: kestrun_fps
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "carpeta.hpp"
#include "fps/bateria.hpp"
#include "nucleo/texto.hpp"
#include "objetivo.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/prueba/entorno_variables.hpp"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    // The logs' folder is the run's own, closed to others as the reader asks of it.
    static const fs::path raiz = [] {
        const fs::path& r = fuzz::carpeta("bateria_registros", {});
        ::chmod(r.c_str(), 0700);
        plataforma::fijar_entorno(std::make_shared<plataforma::prueba::EntornoDeVariables>(
            std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", r.string()}}));
        return r;
    }();
    // A log is read up to its first MiB or so; the inputs stay well below it.
    if (largo > (1u << 19)) return 0;
    const auto entrada = fuzz::texto(datos, largo);
    fuzz::repartir(raiz, bateria::kRegistros, entrada);
    std::string esperado;
    std::string_view resto = entrada;
    for (const char* archivo : bateria::kRegistros) {
        const auto corte = resto.find('\0');
        const std::string_view pieza = resto.substr(0, corte);
        resto = corte == std::string_view::npos ? std::string_view() : resto.substr(corte + 1);
        const auto seccion = bateria::leer_registro(archivo);
        const bool hay = pieza != "-" && !nucleo::texto::recortar(pieza).empty();
        FUZZ_EXIGIR(seccion.has_value() == hay);
        if (!hay) continue;
        FUZZ_EXIGIR(*seccion == "== " + std::string(archivo) + "\n" + std::string(pieza));
        if (!esperado.empty()) esperado += "\n";
        esperado += *seccion;
    }
    FUZZ_EXIGIR(bateria::texto_registros() == esperado);
    // Only the five logs are ever read.
    FUZZ_EXIGIR(!bateria::leer_registro("../VornelleKestrun-arctis.txt"));
    return 0;
}
