// A ".reg" file imported into a registry: any bytes are applied or refused, and whatever was
// applied exports as text that imports into an empty registry without error.
// fuzz-enlaza: kestrun_plataforma
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "plataforma/reg.hpp"
#include "plataforma/registro.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto r = plataforma::registro_en_memoria(Json::object());
    FUZZ_EXIGIR(static_cast<bool>(r));
    auto salida = plataforma::aplicar_reg(**r, fuzz::texto(datos, largo));
    if (salida.codigo != 0) {
        FUZZ_EXIGIR(!salida.error.empty());
        return 0;
    }
    for (const auto& s : (*r)->subclaves("HKCU")) {
        auto texto = plataforma::texto_reg(**r, "HKEY_CURRENT_USER\\" + s);
        if (texto.empty()) continue;
        auto otro = plataforma::registro_en_memoria(Json::object());
        FUZZ_EXIGIR(plataforma::aplicar_reg(**otro, texto).codigo == 0);
    }
    return 0;
}
