// The Epic catalogue cache (Base64 of a JSON array) and the library list: any bytes give a list
// whose entries keep their rules, and every cloud-save folder either becomes a template that
// stays inside its placeholder or nothing.
// fuzz-enlaza: kestrun_tiendas
#include <set>
#include <string>

#include "objetivo.hpp"
#include "tiendas/epic_catalogo.hpp"

namespace {

void comprobar(const tiendas::epic_catalogo::Catalogo& lista) {
    std::set<std::string> vistos;
    for (const auto& e : lista) {
        FUZZ_EXIGIR(!e.id_app.empty() && !e.titulo.empty());
        FUZZ_EXIGIR(vistos.insert(e.id_app).second);
        FUZZ_EXIGIR(e.titulo.front() != ' ' && e.titulo.back() != ' ');
        if (!e.carpeta_nube) continue;
        if (auto p = tiendas::epic_catalogo::carpeta_nube_a_plantilla(*e.carpeta_nube)) {
            FUZZ_EXIGIR(p->front() == '<' && p->find('{') == std::string::npos && p->find('/') != std::string::npos);
            FUZZ_EXIGIR(p->find("/../") == std::string::npos && !p->ends_with("/.."));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const auto texto = fuzz::texto(datos, largo);
    comprobar(tiendas::epic_catalogo::leer_catalogo(texto, {}));
    comprobar(tiendas::epic_catalogo::leer_biblioteca_json(texto, {}));
    if (auto p = tiendas::epic_catalogo::normalizar_plantilla(texto))
        FUZZ_EXIGIR(p->front() == '<' && p->find("..") == std::string::npos && p->find("<?") == std::string::npos);
    if (auto u = tiendas::epic_catalogo::ubicaciones_de_respuesta(texto))
        for (const auto& t : tiendas::epic_catalogo::plantillas_validas(*u)) FUZZ_EXIGIR(t.find("..") == std::string::npos);
    return 0;
}
