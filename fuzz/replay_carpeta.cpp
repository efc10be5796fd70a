// The recordings folder rule over any path text: it never fails, a folder it allows has a
// comparable form and is an absolute path of this host, and a ".." anywhere refuses it.
// fuzz-enlaza: kestrun_replay
#include <string>

#include "objetivo.hpp"
#include "replay/carpeta.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string ruta(fuzz::texto(datos, largo));
    const bool permitida = replay::carpeta_permitida(ruta);
    const auto partes = replay::partes_de_ruta(ruta);
    if (permitida) {
        FUZZ_EXIGIR(replay::regla_carpeta(ruta));
        FUZZ_EXIGIR(std::filesystem::path(ruta).is_absolute());
        FUZZ_EXIGIR(partes.has_value());
        FUZZ_EXIGIR(!partes->empty());
        FUZZ_EXIGIR(!replay::carpeta_permitida(ruta + "/../x"));
        FUZZ_EXIGIR(!replay::carpeta_permitida(ruta + "\\.."));
    }
    if (partes)
        for (const auto& p : *partes) FUZZ_EXIGIR(p != "..");
    return 0;
}
