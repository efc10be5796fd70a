#include "fichas/requisitos.hpp"

#include <re2/re2.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <mutex>

#include "fichas/estado.hpp"
#include "fichas/fichas.hpp"
#include "fichas/modelos/puntuar.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace requisitos {

namespace {

constexpr std::size_t kLargoTexto = 160;
// A graphics line's quantity above this is disk space, not video memory.
constexpr float kVramMaxima = 24.0f;

// The shortest text that reads back as the same 32-bit value: 8 is written 8.0, not 8.000000119.
Json flotante(std::optional<float> v) {
    if (!v || !std::isfinite(*v)) return nullptr;
    char texto[32];
    auto [fin, error] = std::to_chars(texto, texto + sizeof texto, *v);
    double d = *v;
    if (error == std::errc{}) std::from_chars(texto, fin, d);
    return d;
}

Json opcional(std::optional<std::uint64_t> v) { return v ? Json(*v) : Json(nullptr); }

}  // namespace

// ---- the records ---------------------------------------------------------------------------

void from_json(const Json& j, Req& r) {
    Req v;
    nucleo::json::Lector{j}("ram_gb", v.ram_gb)("gpu", v.gpu)("cpu", v.cpu)("vram_gb", v.vram_gb)(
        "gpu_texto", v.gpu_texto)("cpu_texto", v.cpu_texto)
        .fin();
    r = std::move(v);
}

void to_json(Json& j, const Req& r) {
    j = Json::object();
    j["ram_gb"] = flotante(r.ram_gb);
    j["gpu"] = opcional(r.gpu);
    j["cpu"] = opcional(r.cpu);
    j["vram_gb"] = flotante(r.vram_gb);
    j["gpu_texto"] = r.gpu_texto;
    j["cpu_texto"] = r.cpu_texto;
}

void escribir_req(Json& objeto, std::string_view clave, const std::optional<Req>& req) {
    Json v = nullptr;
    if (req) to_json(v, *req);
    objeto[std::string(clave)] = std::move(v);
}

namespace {

Json entrada_json(const comunidad::Entrada& e) {
    Json j = Json::object();
    j["appid"] = opcional(e.appid);
    escribir_req(j, "minimo", e.minimo);
    escribir_req(j, "recomendado", e.recomendado);
    j["fecha"] = e.fecha;
    if (e.salida) j["salida"] = *e.salida;
    if (e.con_salida) j["con_salida"] = true;
    return j;
}

}  // namespace

}  // namespace requisitos

namespace comunidad {

void from_json(const Json& j, Entrada& e) {
    if (!j.is_object() && !j.is_array()) throw nucleo::json::ErrorJson("an entry is an object or an array");
    Entrada v;
    nucleo::json::Lector{j}("appid", v.appid)("minimo", v.minimo)("recomendado", v.recomendado)("fecha", v.fecha)(
        "salida", v.salida)("con_salida", v.con_salida)
        .fin();
    e = std::move(v);
}

}  // namespace comunidad

namespace requisitos {

nucleo::Resultado<Mapa> leer_requisitos(std::string_view bytes) {
    auto j = nucleo::json::analizar(bytes);
    if (!j) return j.error();
    if (!j->is_object()) return nucleo::fallo("requisitos.json no es un objeto");
    Mapa m;
    m.reserve(j->size());
    for (auto it = j->begin(); it != j->end(); ++it) {
        auto e = nucleo::json::a_registro<comunidad::Entrada>(it.value());
        if (!e) return nucleo::fallo(it.key() + ": " + e.mensaje());
        m.insert_or_assign(it.key(), std::move(*e));
    }
    return m;
}

std::string escribir_requisitos(const Mapa& mapa) {
    Json j = Json::object();
    for (const auto& [id, entrada] : mapa) nucleo::json::anadir_nueva(j, id, entrada_json(entrada));
    return nucleo::json::escribir(j, nucleo::json::Formato::compacto);
}

std::optional<fs::path> ruta_requisitos() { return nucleo::ruta_datos(kArchivo); }

// ---- the cache -----------------------------------------------------------------------------

namespace {

// A file that cannot be read is remembered, so the next save sets it aside before writing; one
// that does not parse is set aside now. Either way the cache starts empty and is not read again.
void cargar(Cache& c) {
    if (c.cargado) return;
    c.cargado = true;
    c.mapa.clear();
    auto ruta = ruta_requisitos();
    if (!ruta) return;
    auto b = nucleo::leer_bytes(*ruta);
    if (b.estado != nucleo::Carga::leido) return;
    auto m = leer_requisitos(b.datos);
    if (!m) {
        nucleo::apartar_danado(*ruta, m.mensaje());
        return;
    }
    c.mapa = std::move(*m);
}

}  // namespace

nucleo::Cerrojo<Cache>::Guardia cache_requisitos(fichas::Estado& estado) {
    auto g = estado.requisitos.bloquear();
    cargar(*g);
    return g;
}

void guardar_requisitos(fichas::Estado& estado) {
    auto ruta = ruta_requisitos();
    if (!ruta) return;
    // The file's own lock keeps two saves in the order of their snapshots; the cache's lock is
    // taken inside it and released before the write.
    std::lock_guard escritura(nucleo::cerrojo_archivo(*ruta));
    std::string texto;
    {
        auto g = cache_requisitos(estado);
        texto = escribir_requisitos(g->mapa);
    }
    // A failed write keeps the cache in memory; escribir_atomico has already said why.
    (void)nucleo::escribir_atomico(*ruta, texto);
}

// ---- a store's requirement text ---------------------------------------------------------------

namespace {

const re2::RE2& patron_cantidad() {
    static std::once_flag hecho;
    static std::unique_ptr<re2::RE2> re;
    std::call_once(hecho, [] { re = std::make_unique<re2::RE2>(R"((\d+(?:[.,]\d+)?)\s*(gb|mb|g\b))"); });
    return *re;
}

// Markup dropped: from "<" to the next ">" (or the end), and a stray ">" too.
std::string sin_etiquetas(std::string_view t) {
    std::string r;
    r.reserve(t.size());
    bool dentro = false;
    for (char c : t) {
        if (dentro) {
            if (c == '>') dentro = false;
        } else if (c == '<') {
            dentro = true;
        } else if (c != '>') {
            r.push_back(c);
        }
    }
    return r;
}

std::optional<std::uint32_t> menor(const Puntos& p) {
    if (p.empty()) return std::nullopt;
    std::uint32_t m = p.front();
    for (auto v : p) m = std::min(m, v);
    return m;
}

enum class Linea { vram, ram, grafica, procesador, otra };

Linea clasificar(std::string_view e) {
    auto tiene = [&](std::string_view p) { return e.find(p) != std::string_view::npos; };
    if (tiene("video memory") || tiene("graphics memory") || tiene("gpu memory") || e == "vram") return Linea::vram;
    if (e.ends_with("memory")) return Linea::ram;
    if (tiene("graphics") || tiene("video card") || tiene("gpu") || e == "video") return Linea::grafica;
    if (tiene("processor") || e == "cpu") return Linea::procesador;
    return Linea::otra;
}

}  // namespace

std::optional<float> cantidad_gb(std::string_view texto) {
    const std::string t = nucleo::texto::minusculas(texto);
    re2::StringPiece numero, unidad;
    if (!re2::RE2::PartialMatch(t, patron_cantidad(), &numero, &unidad)) return std::nullopt;
    std::string n(numero.data(), numero.size());
    for (auto& c : n)
        if (c == ',') c = '.';
    float v = 0;
    auto [fin, error] = std::from_chars(n.data(), n.data() + n.size(), v);
    if (error != std::errc{} || fin != n.data() + n.size()) return std::nullopt;
    if (unidad == "mb") v *= 0.0009765625f;
    return v;
}

std::optional<Req> leer_requisitos_html(std::string_view entrada) {
    std::string t(entrada);
    for (std::string_view salto : {"<br>", "<br/>", "<br />", "</li>", "</p>"}) t = nucleo::texto::reemplazar_todo(t, salto, "\n");
    t = fichas::decodificar_entidades(sin_etiquetas(t));

    Req r;
    std::string_view resto = t;
    while (true) {
        const auto fin = resto.find('\n');
        std::string_view linea = resto.substr(0, fin);
        if (linea.ends_with('\r')) linea.remove_suffix(1);
        const auto dos_puntos = linea.find(':');
        if (dos_puntos != std::string_view::npos) {
            const std::string etiqueta = nucleo::texto::minusculas(nucleo::texto::recortar(linea.substr(0, dos_puntos)));
            const std::string_view valor = nucleo::texto::recortar(linea.substr(dos_puntos + 1));
            switch (clasificar(etiqueta)) {
                case Linea::vram: r.vram_gb = cantidad_gb(valor); break;
                case Linea::ram: r.ram_gb = cantidad_gb(valor); break;
                case Linea::grafica:
                    r.gpu = menor(puntuar_modelo(valor));
                    r.gpu_texto = nucleo::utf8::primeros(valor, kLargoTexto);
                    if (!r.gpu && !r.vram_gb) {
                        if (auto v = cantidad_gb(valor); v && *v <= kVramMaxima) r.vram_gb = v;
                    }
                    break;
                case Linea::procesador:
                    r.cpu = menor(analizar_cpu(valor));
                    r.cpu_texto = nucleo::utf8::primeros(valor, kLargoTexto);
                    break;
                case Linea::otra: break;
            }
        }
        if (fin == std::string_view::npos) break;
        resto.remove_prefix(fin + 1);
    }
    if (!r.ram_gb && !r.gpu && !r.cpu && !r.vram_gb) return std::nullopt;
    return r;
}

}  // namespace requisitos
