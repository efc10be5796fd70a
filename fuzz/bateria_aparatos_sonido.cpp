// Sound devices' records as the platform reads them from outside (USB product strings, Bluetooth
// names), five lines a record: id, name, bus name, parent, parent's name. Any bytes give headset
// entries without a level, each under its "casco:" id, never two of one name.
// fuzz-enlaza: kestrun_fps
#include <set>
#include <vector>

#include "fps/bateria.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto t = fuzz::texto(datos, largo);
    std::vector<std::string> lineas;
    for (std::size_t i = 0; i <= t.size();) {
        auto fin = t.find('\n', i);
        if (fin == std::string_view::npos) fin = t.size();
        lineas.emplace_back(t.substr(i, fin - i));
        i = fin + 1;
    }
    static const char* const kClaves[] = {"id", "nombre", "bus", "padre", "nombre_padre"};
    std::vector<Json> filas;
    for (std::size_t i = 0; i + 5 <= lineas.size(); i += 5) {
        Json f = Json::object();
        // The platform hands over valid text; the bytes here may be anything.
        for (std::size_t k = 0; k < 5; ++k) f[kClaves[k]] = nucleo::utf8::con_sustitucion(lineas[i + k]);
        filas.push_back(std::move(f));
    }
    auto cascos = bateria::cascos_sin_lectura(filas);
    FUZZ_EXIGIR(cascos.size() <= filas.size());
    std::set<std::string> nombres;
    for (const auto& b : cascos) {
        FUZZ_EXIGIR(b.id == bateria::id_bateria("casco", b.nombre));
        FUZZ_EXIGIR(b.tipo == "cascos" && !b.nivel && !b.cargando && !b.micro && b.aviso);
        FUZZ_EXIGIR(!nucleo::texto::recortar(b.nombre).empty());
        FUZZ_EXIGIR(nombres.insert(nucleo::texto::minusculas_ascii(b.nombre)).second);
    }
    return 0;
}
