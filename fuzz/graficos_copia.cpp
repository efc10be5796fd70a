// The reader of the copy of a game's untouched settings, as the restore takes it back. The input
// is the copy file's bytes. Whatever it holds, the restore either fails and leaves the game's file
// and the copy as they were, or writes exactly the bytes the copy holds and removes it.
// fuzz-enlaza: kestrun_graficos
#include <sodium.h>

#include <fstream>
#include <iterator>

#include "carpeta.hpp"
#include "graficos/aplicar.hpp"
#include "graficos/estado.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"

namespace {

std::string leer_restaurado(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto& base = fuzz::carpeta("graficos_copia", {"copias"});
    graficos::AjustesGraficos a;
    a.motor = "Unreal Engine";
    a.origen = (base / "GameUserSettings.ini").string();
    fuzz::poner(a.origen, "[S]\nA=1\n");
    const auto copia = base / "copias" / graficos_editar::nombre_copia(a.origen);
    const std::string bytes(fuzz::texto(datos, largo));
    fuzz::poner(copia, bytes);

    graficos::Estado estado;
    const auto r = graficos_editar::restaurar_copia(estado, a, base / "copias");
    if (!r) {
        FUZZ_EXIGIR(!r.mensaje().empty());
        FUZZ_EXIGIR(leer_restaurado(a.origen) == "[S]\nA=1\n");
        FUZZ_EXIGIR(leer_restaurado(copia) == bytes);
        return 0;
    }
    FUZZ_EXIGIR(!std::filesystem::exists(copia));
    const auto j = nucleo::json::analizar(bytes);
    FUZZ_EXIGIR(j.ok() && j->is_object() && (*j)["archivo"].is_string());
    const auto& b64 = (*j)["archivo"].get_ref<const std::string&>();
    std::string esperado(b64.size(), '\0');
    std::size_t n = 0;
    FUZZ_EXIGIR(sodium_base642bin(reinterpret_cast<unsigned char*>(esperado.data()), esperado.size(), b64.data(), b64.size(),
                                  nullptr, &n, nullptr, sodium_base64_VARIANT_ORIGINAL) == 0);
    esperado.resize(n);
    FUZZ_EXIGIR(leer_restaurado(a.origen) == esperado);
    return 0;
}
