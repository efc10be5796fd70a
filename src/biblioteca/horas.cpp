#include "biblioteca/horas.hpp"

#include <array>

#include "nucleo/archivo_json.hpp"
#include "nucleo/campos.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"

#include <ctime>

namespace horas {

namespace {

constexpr std::size_t kMaxExes = 8;

// A value when it is a non-negative integer, else 0.
std::uint64_t sin_signo(const Json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>();
    if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v.get<std::int64_t>());
    return 0;
}

// A field's value when it is a non-negative integer, else 0.
std::uint64_t sin_signo(const Json& registro, const char* clave) {
    auto it = registro.find(clave);
    return it == registro.end() ? 0 : sin_signo(*it);
}

bool es_sin_signo(const Json& registro, const char* clave) {
    auto it = registro.find(clave);
    return it != registro.end() && it->is_number_integer() &&
           (it->is_number_unsigned() || it->get<std::int64_t>() >= 0);
}

void fusionar_registro(Json& base, const Json& entrante) {
    const bool gana_entrante =
        es_sin_signo(entrante, "segundos") && sin_signo(entrante, "segundos") > sin_signo(base, "segundos");
    Json ganador = gana_entrante ? entrante : base;
    const Json& perdedor = gana_entrante ? base : entrante;

    for (const char* clave : {"ultima_vez", "sesiones"})
        ganador[clave] = std::max(sin_signo(base, clave), sin_signo(entrante, clave));

    if (auto m = perdedor.find("meses"); m != perdedor.end() && m->is_object()) {
        Json& meses = ganador["meses"];
        if (!meses.is_object()) meses = Json::object();
        nucleo::json::Indice indice(meses);
        for (auto it = m->begin(); it != m->end(); ++it) {
            Json& mes = indice[it.key()];
            mes = std::max(sin_signo(it.value()), sin_signo(mes));
        }
    }

    if (auto e = perdedor.find("exes"); e != perdedor.end() && e->is_array()) {
        Json& exes = ganador["exes"];
        if (!exes.is_array()) exes = Json::array();
        for (const auto& exe : *e) {
            if (exes.size() >= kMaxExes) break;
            bool ya = false;
            for (const auto& x : exes) ya = ya || nucleo::json::iguales(x, exe);
            if (!ya) exes.push_back(exe);
        }
    }
    base = std::move(ganador);
}

}  // namespace

namespace {

using nucleo::json::campo;
using nucleo::json::requerido;

constexpr std::array kCamposRegistro{
    campo<&Registro::segundos>("segundos", requerido),
    campo<&Registro::ultima_vez>("ultima_vez", requerido),
    campo<&Registro::sesiones>("sesiones", requerido),
    campo<&Registro::exes>("exes"),
    // Records that never had a month keep their old bytes.
    nucleo::json::campo_si_no_es_defecto<&Registro::meses>("meses"),
};

}  // namespace

void to_json(Json& j, const Registro& r) { nucleo::json::escribir_campos(j, r, kCamposRegistro); }

void from_json(const Json& j, Registro& r) { nucleo::json::leer_campos(j, r, kCamposRegistro); }

Mapa leer_horas(const fs::path& ruta) { return nucleo::cargar_registro<Mapa>(ruta).valor; }

void guardar_horas(const fs::path& ruta, const Mapa& mapa) {
    std::error_code ec;
    if (ruta.has_parent_path()) fs::create_directories(ruta.parent_path(), ec);
    Json j = Json::object();
    for (const auto& [id, registro] : mapa) nucleo::json::anadir_nueva(j, id, registro);
    if (auto r = nucleo::escribir_atomico(ruta, nucleo::json::escribir(j, nucleo::json::Formato::bonito)); !r)
        nucleo::diag("horas", "{}", r.mensaje());
}

std::string mes_local(std::uint64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    if (!localtime_r(&tt, &tm)) return {};
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m", &tm);
    return buf;
}

void sumar_sesion(Mapa& mapa, const std::string& id, std::uint64_t segundos, std::uint64_t fin) {
    Registro& r = mapa[id];
    r.segundos += segundos;
    r.ultima_vez = fin;
    r.sesiones += 1;
    const std::uint64_t inicio = fin >= segundos ? fin - segundos : 0;
    const std::string mes_inicio = mes_local(inicio);
    const std::string mes_fin = mes_local(fin);
    // A moment the calendar cannot hold has no month: the end's month takes it all, and an end
    // without a month is counted in no month at all.
    if (mes_fin.empty()) return;
    if (mes_inicio == mes_fin || mes_inicio.empty()) {
        r.meses[mes_fin] += segundos;
        return;
    }
    // Local midnight of the first day of the end's month.
    std::time_t tt = static_cast<std::time_t>(fin);
    std::tm tm{};
    localtime_r(&tt, &tm);
    tm.tm_mday = 1;
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    tm.tm_isdst = -1;
    const std::time_t corte_t = std::mktime(&tm);
    std::uint64_t corte = corte_t < 0 ? 0 : static_cast<std::uint64_t>(corte_t);
    corte = std::clamp(corte, inicio, fin);
    r.meses[mes_inicio] += corte - inicio;
    r.meses[mes_fin] += fin - corte;
}

std::string normalizar_carpeta(std::string_view carpeta) {
    std::string r(carpeta);
    for (auto& c : r)
        if (c == '\\') c = '/';
    r = nucleo::texto::minusculas(r);
    if (r.empty() || r.back() != '/') r.push_back('/');
    return r;
}

std::optional<Coincidencia> juego_de_ruta(std::string_view ruta, const Carpetas& carpetas) {
    std::string n(ruta);
    for (auto& c : n)
        if (c == '\\') c = '/';
    n = nucleo::texto::minusculas(n);
    const std::pair<std::string, std::string>* mejor = nullptr;
    for (const auto& par : carpetas)
        if (n.starts_with(par.first) && (!mejor || par.first.size() >= mejor->first.size())) mejor = &par;
    if (!mejor) return std::nullopt;
    return Coincidencia{mejor->second, n.substr(mejor->first.size())};
}

std::optional<std::string> id_de_ruta(std::string_view ruta, const Carpetas& carpetas) {
    auto c = juego_de_ruta(ruta, carpetas);
    if (!c) return std::nullopt;
    return std::move(c->id);
}

void fusionar(Json& base, const Json& entrante) {
    if (!base.is_object() || !entrante.is_object()) return;
    nucleo::json::Indice juegos(base);
    for (auto it = entrante.begin(); it != entrante.end(); ++it) {
        if (!it->is_object()) continue;
        Json& local = juegos[it.key()];
        if (!local.is_object()) {
            local = *it;
            continue;
        }
        fusionar_registro(local, *it);
    }
}

}  // namespace horas
