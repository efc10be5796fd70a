// The program's own data files read back: the first byte picks biblioteca.json, horas.json, the
// custom covers' index, steam_propios.json, the queue of fault reports or a stored token field; the
// rest is the file (or the field). Whatever a reader accepts, writing it again and reading that
// back gives the same record; a token is only ever written protected.
// fuzz-enlaza: kestrun_biblioteca kestrun_tiendas kestrun_supabase
#include <algorithm>
#include <string>
#include <vector>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/horas.hpp"
#include "biblioteca/portadas_propias.hpp"
#include "carpeta.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "plataforma/proteccion.hpp"
#include "supabase/supabase.hpp"
#include "tiendas/steam_cuenta.hpp"

namespace fs = std::filesystem;

namespace {

// The ids in order: games of the same name may come back in either order.
std::vector<std::string> ids(const std::vector<biblioteca::Juego>& juegos) {
    std::vector<std::string> r;
    for (const auto& j : juegos) r.push_back(j.id);
    std::sort(r.begin(), r.end());
    return r;
}

std::string como_texto(const horas::Mapa& m) {
    Json j = Json::object();
    for (const auto& [id, registro] : m) j[id] = registro;
    return nucleo::json::escribir(j);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    if (largo == 0) return 0;
    const fs::path& raiz = fuzz::carpeta("datos_propios", {});
    std::error_code ec;
    fs::remove_all(raiz / "a", ec);
    fs::remove_all(raiz / "b", ec);
    fs::create_directories(raiz / "a");
    fs::create_directories(raiz / "b");
    const fs::path a = raiz / "a", b = raiz / "b";
    const auto contenido = fuzz::texto(datos + 1, largo - 1);

    switch (datos[0] % 6) {
        case 0: {
            fuzz::poner(a / biblioteca::kArchivoBiblioteca, contenido);
            const auto juegos = biblioteca::leer_biblioteca(a);
            if (!juegos) break;
            FUZZ_EXIGIR(biblioteca::guardar_biblioteca(b, *juegos).ok());
            const auto otra = biblioteca::leer_biblioteca(b);
            FUZZ_EXIGIR(otra && ids(*otra) == ids(*juegos));
            break;
        }
        case 1: {
            fuzz::poner(a / horas::kArchivo, contenido);
            const auto m = horas::leer_horas(a / horas::kArchivo);
            horas::guardar_horas(b / horas::kArchivo, m);
            FUZZ_EXIGIR(como_texto(horas::leer_horas(b / horas::kArchivo)) == como_texto(m));
            break;
        }
        case 2: {
            fuzz::poner(a / portadas_propias::kIndice, contenido);
            const auto indice = portadas_propias::leer_indice(a);
            FUZZ_EXIGIR(portadas_propias::guardar_indice(b, indice).ok());
            FUZZ_EXIGIR(portadas_propias::leer_indice(b) == indice);
            for (const auto& [id, nombre] : indice)
                if (auto url = portadas_propias::url_datos(a, nombre)) FUZZ_EXIGIR(url->starts_with("data:image/"));
            break;
        }
        case 3: {
            auto j = nucleo::json::analizar(contenido);
            if (!j) break;
            auto cache = nucleo::json::a_registro<tiendas::steam::Cache>(*j);
            if (!cache) break;
            const Json escrito = *cache;
            auto otra = nucleo::json::a_registro<tiendas::steam::Cache>(escrito);
            FUZZ_EXIGIR(otra.ok());
            FUZZ_EXIGIR(nucleo::json::escribir(Json(*otra)) == nucleo::json::escribir(escrito));
            break;
        }
        case 4: {
            fuzz::poner(a / "fallos_pendientes.json", contenido);
            const auto fallos = supabase::leer_fallos_pendientes(a);
            FUZZ_EXIGIR(fallos.size() <= supabase::kMaxPendientes);
            for (const auto& f : fallos) FUZZ_EXIGIR(f.mensaje.size() <= contenido.size());
            break;
        }
        case 5: {
            // Sealed under a key of this run, never the user's own.
            static const bool clave = [&] {
                plataforma::fijar_proteccion(plataforma::proteccion_con_clave(raiz / "clave"));
                return true;
            }();
            (void)clave;
            auto j = nucleo::json::analizar(contenido);
            if (!j || j->is_null()) break;
            const auto token = supabase::leer_tokens(*j, supabase::CampoToken::principal);
            if (!token) break;
            const Json guardado = supabase::guardar_tokens(token, supabase::CampoToken::principal);
            FUZZ_EXIGIR(guardado.is_string() || guardado.is_null());
            if (guardado.is_string()) {
                FUZZ_EXIGIR(guardado.get<std::string>().find(token->acceso) == std::string::npos || token->acceso.size() < 16);
                const auto otra = supabase::leer_tokens(guardado, supabase::CampoToken::principal);
                FUZZ_EXIGIR(otra && Json(*otra) == Json(*token));
            }
            break;
        }
    }
    return 0;
}
