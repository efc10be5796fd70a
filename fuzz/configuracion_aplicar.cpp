// A settings copy applied whole over this PC's files: the input, cut at NUL bytes, is the copy as
// an imported file brings it, then this PC's own general.json, clasificados.json, hud.json,
// metricas.json, contribuir.json and opciones_lanzar.json. A copy the import accepts applies; every
// file it leaves changed reads back as JSON, general.json as the settings record, and nothing is
// written outside the data folder.
// fuzz-enlaza: kestrun_configuracion
#include <iterator>
#include <map>
#include <string>

#include "carpeta.hpp"
#include "configuracion/configuracion.hpp"
#include "configuracion/copia.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/json.hpp"
#include "objetivo.hpp"
#include "supabase/supabase.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* kLocales[] = {"general.json",    "clasificados.json", "hud.json",
                                    "metricas.json",   "contribuir.json",   "opciones_lanzar.json"};

class GraficosQuietos final : public configuracion::Graficos {
public:
    void sincronizar_graficos() override {}
};

std::map<fs::path, std::string> contenido(const fs::path& carpeta) {
    std::map<fs::path, std::string> r;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::ifstream f(it->path(), std::ios::binary);
        r[fs::relative(it->path(), carpeta)] = std::string(std::istreambuf_iterator<char>(f), {});
    }
    return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const fs::path& raiz = fuzz::carpeta("configuracion_aplicar", {});
    const fs::path carpeta = raiz / "datos";
    std::error_code ec;
    fs::remove_all(raiz, ec);
    fs::create_directories(carpeta);
    fs::create_directories(raiz / "fuera");

    std::string_view resto = fuzz::texto(datos, largo);
    auto siguiente = [&] {
        const auto corte = resto.find('\0');
        const std::string_view pieza = resto.substr(0, corte);
        resto = corte == std::string_view::npos ? std::string_view() : resto.substr(corte + 1);
        return pieza;
    };
    const std::string_view texto_copia = siguiente();
    for (const char* nombre : kLocales) {
        const auto pieza = siguiente();
        if (pieza != "-") fuzz::poner(carpeta / nombre, pieza);
    }
    const auto antes = contenido(carpeta);

    auto copia = configuracion::copia_de_texto(texto_copia, 1 << 20);
    if (!copia) {
        FUZZ_EXIGIR(!copia.mensaje().empty());
        return 0;
    }
    // Starting with the system is the desktop's autostart folder, outside this run's tree.
    if (copia->is_object()) nucleo::json::quitar_clave(*copia, "con_windows");

    // A fresh application state per input: its data folder, its caches of the settings.
    nucleo::Ambito ambito(nucleo::Contexto::crear(carpeta));
    configuracion::Servicios s;
    s.procesadores = [] { return 8u; };
    s.graficos = std::make_shared<GraficosQuietos>();
    s.estado = std::make_shared<configuracion::Estado>();
    s.supabase = std::make_shared<supabase::Estado>();
    const auto r = configuracion::aplicar_copia(*copia, s);
    FUZZ_EXIGIR(r.ok());

    for (const auto& [nombre, bytes] : contenido(carpeta)) {
        const auto a = antes.find(nombre);
        if (a != antes.end() && a->second == bytes) continue;
        // Files set aside as unreadable keep what they held.
        if (nombre.filename().string().find(".json.") != std::string::npos) continue;
        const auto leido = nucleo::json::analizar(bytes);
        FUZZ_EXIGIR(leido.ok());
        if (nombre == "general.json") FUZZ_EXIGIR(nucleo::json::a_registro<configuracion::Ajustes>(*leido).ok());
    }
    FUZZ_EXIGIR(fs::is_empty(raiz / "fuera"));
    return 0;
}
