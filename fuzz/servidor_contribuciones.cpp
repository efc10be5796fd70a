// The contribution server descriptor as fetched from outside: any text gives either no descriptor
// or one whose address is a trimmed https address on an allowed host, and checking it again gives
// the same descriptor.
// fuzz-enlaza: kestrun_contribuir
#include <map>
#include <memory>
#include <string>

#include "contribuir/servidor.hpp"
#include "nucleo/http.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "objetivo.hpp"
#include "plataforma/prueba/entorno_variables.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    static const bool listo = [] {
        plataforma::fijar_entorno(std::make_shared<plataforma::prueba::EntornoDeVariables>(
            std::map<std::string, std::string>{{"KESTRUN_CONTRIBUCIONES_HOSTS", "localhost,script.ejemplo.test"},
                                               {"KESTRUN_CONTRIBUCIONES_DOMINIOS", "vornelle.test"}}));
        return true;
    }();
    (void)listo;
    auto j = nucleo::json::analizar(fuzz::texto(datos, largo));
    if (!j) return 0;
    auto s = contribuir::comprobar_servidor(*j);
    if (!s) return 0;
    FUZZ_EXIGIR(nucleo::texto::recortar(s->url) == s->url);
    auto d = nucleo::http::leer_direccion(s->url);
    FUZZ_EXIGIR(d && d->esquema == "https");
    FUZZ_EXIGIR(d->host == "localhost" || d->host == "script.ejemplo.test" || d->host.ends_with(".vornelle.test"));
    Json otra = Json::object();
    otra["url"] = s->url;
    otra["hardware"] = s->hardware;
    otra["partidas"] = s->partidas;
    otra["bench"] = s->bench;
    FUZZ_EXIGIR(contribuir::comprobar_servidor(otra) == s);
    return 0;
}
