// Request paths of the "imagenes" scheme: any bytes give no source address or one on a listed
// host that cannot climb out of it.
// fuzz-enlaza: kestrun_fichas
#include "fichas/estado.hpp"
#include "fichas/imagenes.hpp"
#include "objetivo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    auto t = fuzz::texto(datos, largo);
    std::optional<std::string_view> consulta;
    if (auto q = t.find('?'); q != std::string_view::npos) {
        consulta = t.substr(q + 1);
        t = t.substr(0, q);
    }
    auto url = imagenes::url_de_ruta(t, consulta);
    if (url) {
        FUZZ_EXIGIR(url->starts_with("https://"));
        const auto camino = std::string_view(*url).substr(0, url->find('?'));
        FUZZ_EXIGIR(camino.find("..") == std::string_view::npos);
        FUZZ_EXIGIR(camino.find('\\') == std::string_view::npos);
        FUZZ_EXIGIR(imagenes::clave(*url).size() == 24);
        // The address read back as a path names itself.
        FUZZ_EXIGIR(imagenes::url_de_ruta(camino.substr(7), consulta) == url);
    }
    // Without a data folder nothing is ever served, whatever the path.
    fichas::Estado estado;
    FUZZ_EXIGIR(imagenes::atender(estado, t, consulta, std::nullopt).estado == 404);
    if (imagenes::id_valido(t)) FUZZ_EXIGIR(!t.empty() && t.size() <= 100 && t.find('/') == std::string_view::npos);
    return 0;
}
