// The files a settings copy carries, read by their owners: the first byte picks general.json,
// clasificados.json, hud.json or contribuir.json; the rest is the file. Every reader answers, and
// a record it reads writes back to the same record.
// fuzz-enlaza: kestrun_configuracion kestrun_biblioteca_juegos kestrun_supabase
// fuzz-compila: src/hud/ajustes.cpp src/mirilla/superpuesta.cpp src/mirilla/capas.cpp
#include <string>

#include "biblioteca/juegos/clasificados.hpp"
#include "carpeta.hpp"
#include "configuracion/configuracion.hpp"
#include "hud/ajustes.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "supabase/supabase.hpp"

namespace fs = std::filesystem;

namespace {

template <class T>
void vuelve_igual(const T& leido) {
    const Json escrito = leido;
    const auto otra = nucleo::json::a_registro<T>(escrito);
    FUZZ_EXIGIR(otra.ok());
    FUZZ_EXIGIR(nucleo::json::escribir(Json(*otra)) == nucleo::json::escribir(escrito));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    if (largo == 0) return 0;
    const fs::path& raiz = fuzz::carpeta("archivos_copia", {});
    const fs::path carpeta = raiz / "datos";
    std::error_code ec;
    fs::remove_all(carpeta, ec);
    fs::create_directories(carpeta);
    const auto contenido = fuzz::texto(datos + 1, largo - 1);
    nucleo::Ambito ambito(nucleo::Contexto::crear(carpeta));

    switch (datos[0] % 4) {
        case 0:
            fuzz::poner(carpeta / "general.json", contenido);
            vuelve_igual(configuracion::leer_ajustes(carpeta / "general.json"));
            break;
        case 1: {
            fuzz::poner(carpeta / "clasificados.json", contenido);
            const auto g = clasificados::leer(carpeta / "clasificados.json");
            const Json escrito = g;
            const auto otra = nucleo::json::a_registro<clasificados::Guardado>(escrito);
            FUZZ_EXIGIR(otra.ok() && *otra == g);
            break;
        }
        case 2:
            fuzz::poner(carpeta / "hud.json", contenido);
            vuelve_igual(hud::leer_config());
            break;
        case 3:
            fuzz::poner(carpeta / "contribuir.json", contenido);
            vuelve_igual(supabase::leer_ajustes(carpeta / "contribuir.json"));
            break;
    }
    return 0;
}
