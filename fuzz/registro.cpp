// The registry file: any text is a registry or an error, and every key a registry lists opens,
// in both views of the machine hive.
// fuzz-enlaza: kestrun_plataforma
#include <string>

#include "objetivo.hpp"
#include "plataforma/registro.hpp"

namespace {

using namespace plataforma;

void recorrer(const Clave& c, int nivel, int& visitas) {
    if (nivel > 32 || ++visitas > 2000) return;
    (void)c.valores();
    for (const auto& nombre : c.subclaves()) {
        auto hija = c.abrir(nombre);
        FUZZ_EXIGIR(hija);
        recorrer(hija, nivel + 1, visitas);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto r = registro_de_texto(fuzz::texto(datos, largo));
    if (!r) return 0;
    int visitas = 0;
    for (auto raiz : {Raiz::hklm, Raiz::hkcu, Raiz::hkcr, Raiz::hku})
        for (auto vista : {Vista::v64, Vista::v32}) recorrer((*r)->abrir(raiz, "", vista), 0, visitas);
    return 0;
}
