#include "bench/lab/resultados.hpp"

#include "bench/lab/pasar.hpp"

#include <algorithm>

#include "nucleo/archivo_json.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace bench::lab {

namespace json = nucleo::json;

namespace {

constexpr std::size_t kMaxEtiqueta = 40;

std::optional<std::filesystem::path> ruta_borradas() { return nucleo::ruta_datos("benchlab_borradas.json"); }

void recordar_borrada(std::uint64_t fecha) {
    auto ruta = ruta_borradas();
    if (!ruta) return;
    auto borradas = nucleo::cargar_registro<std::vector<std::uint64_t>>(*ruta).valor;
    if (std::find(borradas.begin(), borradas.end(), fecha) != borradas.end()) return;
    borradas.push_back(fecha);
    if (borradas.size() > kMaxBorradas)
        borradas.erase(borradas.begin(), borradas.end() - static_cast<std::ptrdiff_t>(kMaxBorradas));
    (void)nucleo::guardar_json(*ruta, Json(borradas), json::Formato::compacto);
}

}  // namespace

std::optional<std::filesystem::path> ruta_resultados() { return nucleo::ruta_datos("benchlab.json"); }

std::unique_lock<std::mutex> bloqueo_resultados() {
    static std::mutex sin_carpeta;
    auto ruta = ruta_resultados();
    return std::unique_lock<std::mutex>(ruta ? nucleo::cerrojo_archivo(*ruta) : sin_carpeta);
}

std::string_view os_de_ajustes(const std::vector<ParTexto>& ajustes) {
    for (const auto& [nombre, valor] : ajustes)
        if (nombre == "Integridad de memoria" || nombre == "Programación de GPU por hardware" || nombre == "Modo de juego")
            return "windows";
    for (const auto& [nombre, valor] : ajustes)
        if (nombre == "Sistema" || nombre == "Núcleo Linux") return "linux";
    for (const auto& [nombre, valor] : ajustes) {
        if (nombre != "Windows") continue;
        if (valor.size() < 7) return "linux";
        std::string inicio = valor.substr(0, 7);
        std::transform(inicio.begin(), inicio.end(), inicio.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return inicio == "windows" ? "windows" : "linux";
    }
    return "windows";
}

std::vector<Lab> leer_resultados() {
    auto ruta = ruta_resultados();
    if (!ruta) return {};
    // A run is added first and the list cut to the history's length: a longer file was not
    // written here, and is read up to that length.
    static constexpr json::TopeLista kTopes[] = {{"", kMaxResultados}};
    auto cargado = nucleo::cargar_con_topes<std::vector<Lab>>(
        *ruta,
        [](const Json& j) -> nucleo::Resultado<std::vector<Lab>> {
            if (!j.is_array()) return nucleo::fallo("a list of results expected");
            std::vector<Lab> r;
            r.reserve(j.size());
            for (std::size_t i = 0; i < j.size(); ++i) {
                auto l = leer_resultado(j[i]);
                if (!l) return nucleo::fallo("[" + std::to_string(i) + "] " + l.mensaje());
                r.push_back(std::move(*l));
            }
            return r;
        },
        nucleo::SiDanado::apartar, kTopes);
    auto& lista = cargado.valor;
    for (auto& l : lista)
        if (l.os.empty()) l.os = os_de_ajustes(l.ajustes);
    marcar_mejores(lista);
    return std::move(lista);
}

void guardar_resultados(const std::vector<Lab>& lista) {
    auto ruta = ruta_resultados();
    if (!ruta) return;
    Json j = Json::array();
    for (const auto& l : lista) j.push_back(Json(l));
    (void)nucleo::guardar_json(*ruta, j, json::Formato::bonito);
}

void marcar_mejores(std::vector<Lab>& lista) {
    struct Grupo {
        const std::string* os;
        std::uint32_t version, version_gpu;
        std::size_t mejor;
    };
    std::vector<Grupo> grupos;
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const Lab& l = lista[i];
        if (!l.valida || !l.puntos.total) continue;
        auto g = std::find_if(grupos.begin(), grupos.end(), [&](const Grupo& g) {
            return g.version == l.version && g.version_gpu == l.version_gpu && *g.os == l.os;
        });
        if (g == grupos.end()) grupos.push_back({&l.os, l.version, l.version_gpu, i});
        else if (*l.puntos.total > *lista[g->mejor].puntos.total) g->mejor = i;
    }
    for (auto& l : lista) l.mejor = false;
    for (const auto& g : grupos) lista[g.mejor].mejor = true;
}

Mejor filtrar_resultados(const std::vector<Lab>& lista, std::size_t referencia, std::size_t inicio, Mejor mejor) {
    if (referencia >= lista.size() || !lista[referencia].piezas) return mejor;
    const Lab& ref = lista[referencia];
    for (std::size_t i = inicio; i < lista.size(); ++i) {
        const Lab& l = lista[i];
        const bool cuenta = l.os == "windows" && l.valida && l.piezas && l.puntos.total && !l.enviada &&
                            l.version == ref.version && l.version_gpu == ref.version_gpu &&
                            mismas_piezas(*l.piezas, *ref.piezas);
        if (!cuenta) continue;
        const std::uint32_t total = *l.puntos.total;
        if (total > mejor.first || (total == mejor.first && i < mejor.second)) mejor = {total, i};
    }
    return mejor;
}

std::vector<Lab> borrar(std::uint64_t fecha) {
    auto bloqueo = bloqueo_resultados();
    recordar_borrada(fecha);
    auto lista = leer_resultados();
    std::erase_if(lista, [&](const Lab& l) { return l.fecha == fecha; });
    marcar_mejores(lista);
    guardar_resultados(lista);
    return lista;
}

std::vector<Lab> etiquetar(std::uint64_t fecha, std::string_view etiqueta) {
    auto bloqueo = bloqueo_resultados();
    auto lista = leer_resultados();
    auto it = std::find_if(lista.begin(), lista.end(), [&](const Lab& l) { return l.fecha == fecha; });
    if (it != lista.end()) it->etiqueta = nucleo::utf8::primeros(nucleo::texto::recortar(etiqueta), kMaxEtiqueta);
    guardar_resultados(lista);
    return lista;
}

void registrar_comandos(puente::Despachador& d) {
    d.sincrono("benchlab_historial", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        ll.responder_escrito(escribir_resultado(leer_resultados()));
        return Json(nullptr);
    });
    d.sincrono("benchlab_borrar", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto fecha = ll.argumento<std::uint64_t>("fecha");
        if (!fecha) return fecha.error();
        ll.responder_escrito(escribir_resultado(borrar(*fecha)));
        return Json(nullptr);
    });
    d.sincrono("benchlab_etiqueta", [](puente::Llamada& ll) -> nucleo::Resultado<Json> {
        auto fecha = ll.argumento<std::uint64_t>("fecha");
        if (!fecha) return fecha.error();
        auto etiqueta = ll.argumento<std::string>("etiqueta");
        if (!etiqueta) return etiqueta.error();
        ll.responder_escrito(escribir_resultado(etiquetar(*fecha, *etiqueta)));
        return Json(nullptr);
    });
}

}  // namespace bench::lab
