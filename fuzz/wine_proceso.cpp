// A Wine process's first argument and environment block, as /proc gives them: the input is the
// argument, a line feed, then the block. Any bytes give a prefix that is an absolute folder, and
// a program path that is nothing or an absolute path inside the drive it names.
// fuzz-enlaza: kestrun_plataforma
#include <filesystem>
#include <map>
#include <string>

#include "objetivo.hpp"
#include "plataforma/wine.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    namespace fs = std::filesystem;
    namespace w = plataforma::wine;
    const std::string_view t = fuzz::texto(datos, largo);
    const auto corte = t.find('\n');
    const std::string_view argumento = t.substr(0, corte);
    const std::string_view bloque = corte == std::string_view::npos ? std::string_view() : t.substr(corte + 1);

    const fs::path prefijo = w::prefijo(w::variables_de_bloque(std::string(bloque)), "/home/u");
    FUZZ_EXIGIR(prefijo.is_absolute());

    const std::map<char, fs::path> unidades = {{'C', "/pfx/drive_c"}, {'Z', "/"}};
    if (auto r = w::ruta_de_programa(argumento, unidades)) {
        FUZZ_EXIGIR(r->is_absolute());
        const std::string s = r->lexically_normal().string();
        const bool en_c = s.rfind("/pfx/drive_c", 0) == 0;
        const char letra = argumento.empty() ? '\0' : argumento[0];
        if (letra == 'C' || letra == 'c') FUZZ_EXIGIR(en_c);
        if (auto vuelta = w::ruta_en_prefijo(*r, unidades)) FUZZ_EXIGIR(vuelta->size() >= 3 && (*vuelta)[1] == ':');
    }
    return 0;
}
