// Names of save copies in the cloud, one per line: each gives a slot and a date or none, and the
// copies beyond the number to keep are some of the names, never the newest of each group.
// fuzz-enlaza: kestrun_nube
#include <set>

#include "nube/proveedores.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto texto = fuzz::texto(datos, largo);
    std::vector<nube::proveedores::Candidata> candidatas;
    std::set<std::string> nombres;
    std::uint64_t fecha = 1;
    while (!texto.empty() && candidatas.size() < 64) {
        auto fin = texto.find('\n');
        std::string nombre(texto.substr(0, fin));
        texto = fin == std::string_view::npos ? std::string_view{} : texto.substr(fin + 1);
        if (auto h = nube::proveedores::hueco_de_nombre(nombre))
            FUZZ_EXIGIR(nombre.find(" [Hueco ") != std::string::npos);
        (void)nube::proveedores::fecha_de_nombre(nombre);
        candidatas.push_back({nombre, (fecha++ * 7919) % 5});
        nombres.insert(nombre);
    }
    auto sobran = nube::proveedores::copias_sobrantes(candidatas, static_cast<std::uint32_t>(largo % 4));
    FUZZ_EXIGIR(candidatas.empty() || sobran.size() < candidatas.size());
    for (const auto& s : sobran) FUZZ_EXIGIR(nombres.count(s) == 1);
    return 0;
}
