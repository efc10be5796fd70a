#include "app/preparar.hpp"

#include <algorithm>
#include <fstream>
#include <mutex>

#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"

namespace app::preparar {

namespace {

bool hay(const std::vector<std::string>& args, std::string_view s) {
    return std::find(args.begin(), args.end(), s) != args.end();
}

bool digitos(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::mutex cerrojo_apertura;
std::optional<nucleo::reloj::Mono::time_point> apertura;

void visitar(const fs::path& carpeta, int profundidad, std::size_t& borrados) {
    std::error_code ec;
    fs::directory_iterator it(carpeta, ec);
    if (ec) return;
    const auto ahora = nucleo::reloj::ahora();
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return;
        const fs::directory_entry& e = *it;
        std::error_code e1;
        if (e.is_symlink(e1) || e1) continue;
        if (e.is_directory(e1)) {
            if (profundidad < 2) visitar(e.path(), profundidad + 1, borrados);
            continue;
        }
        if (!e.is_regular_file(e1) || !es_temporal_de_guardado(e.path().filename().string())) continue;
        auto cuando = e.last_write_time(e1);
        if (e1) continue;
        auto escrito = std::chrono::file_clock::to_sys(cuando);
        if (escrito > ahora || ahora - escrito < std::chrono::seconds(3600)) continue;
        if (fs::remove(e.path(), e1) && !e1) ++borrados;
    }
}

}  // namespace

ModoInicio elegir_modo_inicio(const std::vector<std::string>& args, bool potato_al_iniciar, bool potato_plus) {
    const bool normal = hay(args, "--normal"), potato = hay(args, "--potato");
    if (hay(args, "--potato-plus") || (!normal && !potato && potato_al_iniciar && potato_plus))
        return ModoInicio::potato_plus;
    if (potato || (potato_al_iniciar && !normal)) return ModoInicio::potato;
    return ModoInicio::normal;
}

void to_json(Json& j, const Reinicio& r) {
    j = Json::object();
    j["inicios"] = r.inicios;
    j["volver_normal"] = r.volver_normal;
    j["plus_hasta_cerrar"] = r.plus_hasta_cerrar;
    j["escrito"] = r.escrito;
}

void from_json(const Json& j, Reinicio& r) {
    if (j.is_object()) {
        for (const char* clave : {"inicios", "volver_normal", "escrito"})
            if (!j.contains(clave)) throw nucleo::json::ErrorJson(std::string("missing field `") + clave + "`");
    } else if (j.is_array() && j.size() != 4) {
        throw nucleo::json::ErrorJson("a restart marker has four fields");
    }
    nucleo::json::Lector{j}("inicios", r.inicios)("volver_normal", r.volver_normal)(
        "plus_hasta_cerrar", r.plus_hasta_cerrar)("escrito", r.escrito)
        .fin();
}

std::optional<Reinicio> tomar_reinicio(const fs::path& carpeta, std::int64_t ahora) {
    const fs::path ruta = carpeta / kArchivoReinicio;
    std::optional<Reinicio> r;
    {
        std::ifstream f(ruta, std::ios::binary);
        if (f) {
            std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
            if (!f.bad()) {
                if (auto leido = nucleo::json::registro_de_texto<Reinicio>(texto)) r = std::move(*leido);
            }
        }
    }
    // The marker never outlives the start that looked at it.
    std::error_code ec;
    fs::remove(ruta, ec);
    if (!r) return std::nullopt;
    // Age = now - written, 0 when written in the future; stale at 120 s (compared without overflow).
    if (r->escrito <= ahora - kVidaReinicio) return std::nullopt;
    return r;
}

bool es_temporal_de_guardado(std::string_view nombre) {
    constexpr std::string_view kFin = ".tmp";
    if (nombre.size() <= kFin.size() || nombre.substr(nombre.size() - kFin.size()) != kFin) return false;
    std::string_view base = nombre.substr(0, nombre.size() - kFin.size());
    auto p2 = base.rfind('.');
    if (p2 == std::string_view::npos || !digitos(base.substr(p2 + 1))) return false;
    base = base.substr(0, p2);
    auto p1 = base.rfind('.');
    if (p1 == std::string_view::npos || !digitos(base.substr(p1 + 1))) return false;
    return p1 > 0;
}

std::size_t borrar_temporales(const fs::path& carpeta) {
    std::size_t borrados = 0;
    visitar(carpeta, 0, borrados);
    return borrados;
}

bool quitar_marca_actualizando() {
    auto ruta = nucleo::ruta_datos("actualizando");
    if (!ruta) return false;
    std::error_code ec;
    return fs::remove(*ruta, ec) && !ec;
}

std::optional<nucleo::reloj::Mono::time_point> hora_de_apertura() {
    std::lock_guard g(cerrojo_apertura);
    return apertura;
}

Pasos& pasos() {
    static Pasos p;
    return p;
}

}  // namespace app::preparar
