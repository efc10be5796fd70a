/*
 * Converts lab records to and from JSON through one table per record type, whose entries tie a key
 * to a member and, where needed, to a special writer or reader. The to_json and from_json
 * functions pass these tables to the shared field routines, and nested records go back through
 * their own pair. Values that are not finite are written as null. The readers of lists throw on a
 * wrong shape and replace the member only once the whole list has been read.
 */
#include "bench/resultado_lab.hpp"

#include <array>
#include <charconv>
#include <cmath>

#include "nucleo/campos.hpp"

namespace bench {

namespace json = nucleo::json;

namespace {

// Widening 0.1f directly gives 0.10000000149011612; going through the text "0.1" gives the double
// that prints as 0.1. to_chars writes no terminator, so from_chars needs the end pointer it
// returned.
template <class T>
double real_corto(T v) {
    // The shortest decimal that reads back to the float, as a double, so the writer keeps it short.
    char buf[64];
    auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, v);
    double d = 0;
    std::from_chars(buf, fin, d);
    return d;
}

// JSON has no NaN or infinity, hence the null. The test comes first, so real_corto only ever
// formats finite values; a double needs no shortening and passes unchanged.
template <class T>
Json real(T v) {
    if (!std::isfinite(v)) return nullptr;
    if constexpr (std::is_same_v<T, float>) return real_corto(v);
    else return v;
}

// An empty optional and one holding NaN or infinity both become null, so the two cannot be told
// apart after reading.
template <class T>
Json opcional(const std::optional<T>& v) {
    if (!v) return nullptr;
    if constexpr (std::is_floating_point_v<T>) return real(*v);
    else return Json(*v);
}

// Plain floats: a null written for a value that was not finite reads as 0, so one such value
// never makes a whole history unreadable.
template <class T>
T leer_real(const Json& j) {
    if (j.is_null()) return 0;
    // Integers count as numbers here, so 60 and 60.0 read alike, while text such as "60" throws.
    if (!j.is_number()) throw json::ErrorJson("number expected");
    return static_cast<T>(j.get<double>());
}

// The lab record's readings of a field (a missing key keeps the member).
template <class T>
void leer_real_campo(const Json* v, T& x) {
    if (v) x = leer_real<T>(*v);
}
// A JSON null that gets here is not a missing key: leer_pares throws because it is not an array,
// and the member stays as it was.
void leer_pares_campo(const Json* v, std::vector<Par>& p) {
    if (v) p = leer_pares(*v);
}
// Rows may differ in length, since nothing here requires a square or even rectangular matrix; code
// that indexes it must check each row's size.
void leer_matriz(const Json* v, std::vector<std::vector<float>>& m) {
    if (!v) return;
    const Json& j = *v;
    if (!j.is_array()) throw json::ErrorJson("array expected");
    std::vector<std::vector<float>> r;
    r.reserve(j.size());
    for (const auto& fila : j) {
        if (!fila.is_array()) throw json::ErrorJson("array expected");
        auto& f = r.emplace_back();
        f.reserve(fila.size());
        for (const auto& c : fila) f.push_back(leer_real<float>(c));
    }
    // Assigned last, so a bad cell in a late row throws with the old matrix still intact.
    m = std::move(r);
}
// Each entry must be exactly two strings; a number in the value place is refused, not turned into
// text.
void leer_textos(const Json* v, std::vector<ParTexto>& t) {
    if (!v) return;
    const Json& j = *v;
    if (!j.is_array()) throw json::ErrorJson("array expected");
    std::vector<ParTexto> r;
    r.reserve(j.size());
    for (const auto& e : j) {
        if (!e.is_array() || e.size() != 2 || !e[0].is_string() || !e[1].is_string())
            throw json::ErrorJson("[text, text] expected");
        r.emplace_back(e[0].get<std::string>(), e[1].get<std::string>());
    }
    t = std::move(r);
}

// The row {1, NaN} is written as [1.0, null] and comes back through leer_matriz as {1, 0}.
Json matriz(const std::vector<std::vector<float>>& m) {
    Json r = Json::array();
    for (const auto& fila : m) {
        Json f = Json::array();
        for (float c : fila) f.push_back(real(c));
        r.push_back(std::move(f));
    }
    return r;
}
// Pairs go into an array rather than an object, so their order and any repeated name survive.
Json textos(const std::vector<ParTexto>& a) {
    Json j = Json::array();
    for (const auto& [nombre, valor] : a) j.push_back(Json::array({nombre, valor}));
    return j;
}

using escritura::lista;
using json::campo;

// The key strings in these tables are the stored format. Since a missing key is not an error on
// reading, renaming one would silently drop that value from records already written.
constexpr std::array kCamposPuntos{
    campo<&Puntos::total>("total"),
    campo<&Puntos::cpu>("cpu"),
    campo<&Puntos::ram>("ram"),
    campo<&Puntos::gpu>("gpu"),
    campo<&Puntos::dx12>("dx12"),
};

// gpu_vram_gb is the one plain float here, so it alone needs the pair that writes null for a value
// that is not finite and reads null as 0.
constexpr std::array kCamposPiezas{
    campo<&Piezas::cpu_marca>("cpu_marca"),
    campo<&Piezas::cpu_modelo>("cpu_modelo"),
    campo<&Piezas::cpu_nucleos>("cpu_nucleos"),
    campo<&Piezas::cpu_hilos>("cpu_hilos"),
    campo<&Piezas::gpu_marca>("gpu_marca"),
    campo<&Piezas::gpu_modelo>("gpu_modelo"),
    campo<&Piezas::gpu_vram_gb, &real<float>, &leer_real_campo<float>>("gpu_vram_gb"),
    campo<&Piezas::gpu_w>("gpu_w"),
    campo<&Piezas::ram_gb>("ram_gb"),
    campo<&Piezas::ram_tipo>("ram_tipo"),
    campo<&Piezas::ram_mts>("ram_mts"),
    campo<&Piezas::ram_mts_fabrica>("ram_mts_fabrica"),
    campo<&Piezas::ram_cl>("ram_cl"),
    campo<&Piezas::ram_modulos>("ram_modulos"),
    campo<&Piezas::portatil>("portatil"),
};

// valor is a double and keeps its full precision, while ruido is a float and is written in its
// short form.
constexpr std::array kCamposDato{
    campo<&Dato::id>("id"),
    campo<&Dato::valor, &real<double>, &leer_real_campo<double>>("valor"),
    campo<&Dato::ruido, &real<float>, &leer_real_campo<float>>("ruido"),
    campo<&Dato::unidad>("unidad"),
    campo<&Dato::menos_mejor>("menos_mejor"),
};

constexpr std::array kCamposNucleoLab{
    campo<&NucleoLab::n>("n"),
    campo<&NucleoLab::clase>("clase"),
    campo<&NucleoLab::puntos, &real<float>, &leer_real_campo<float>>("puntos"),
    campo<&NucleoLab::mhz>("mhz"),
};

// fps and fps_1 are plain floats, so a null comes back as 0. fps_01 and vatios are optional and
// name only a writer, leaving the reading to the default of campo.
constexpr std::array kCamposGpuRes{
    campo<&GpuRes::id>("id"),
    campo<&GpuRes::fps, &real<float>, &leer_real_campo<float>>("fps"),
    campo<&GpuRes::fps_1, &real<float>, &leer_real_campo<float>>("fps_1"),
    campo<&GpuRes::fps_01, &opcional<float>>("fps_01"),
    campo<&GpuRes::mhz>("mhz"),
    campo<&GpuRes::vatios, &opcional<float>>("vatios"),
};

constexpr std::array kCamposAviso{
    campo<&Aviso::id>("id"),
    campo<&Aviso::n, &opcional<float>>("n"),
    campo<&Aviso::m, &opcional<float>>("m"),
    campo<&Aviso::texto>("texto"),
};

// A member added to Lab needs an entry here too: without one it is neither saved nor loaded, yet
// the defaulted operator== still compares it, so a record would no longer equal its own reloaded
// copy.
constexpr std::array kCamposLab{
    campo<&Lab::fecha>("fecha"),
    campo<&Lab::version>("version"),
    campo<&Lab::version_gpu>("version_gpu"),
    campo<&Lab::kestrun>("kestrun"),
    campo<&Lab::os>("os"),
    campo<&Lab::etiqueta>("etiqueta"),
    campo<&Lab::repeticiones>("repeticiones"),
    campo<&Lab::cpu_modelo>("cpu_modelo"),
    campo<&Lab::gpu_modelo>("gpu_modelo"),
    campo<&Lab::hilos>("hilos"),
    campo<&Lab::ram_texto>("ram_texto"),
    campo<&Lab::piezas>("piezas"),
    campo<&Lab::instrucciones>("instrucciones"),
    campo<&Lab::puntos>("puntos"),
    campo<&Lab::datos, &lista<Dato>>("datos"),
    campo<&Lab::escalado, &pares_a_json, &leer_pares_campo>("escalado"),
    campo<&Lab::nucleos, &lista<NucleoLab>>("nucleos"),
    campo<&Lab::entre_nucleos, &matriz, &leer_matriz>("entre_nucleos"),
    campo<&Lab::curva, &pares_a_json, &leer_pares_campo>("curva"),
    campo<&Lab::ancho_hilos, &pares_a_json, &leer_pares_campo>("ancho_hilos"),
    campo<&Lab::gpu, &lista<GpuRes>>("gpu"),
    campo<&Lab::dx12, &lista<GpuRes>>("dx12"),
    campo<&Lab::curva_gpu, &pares_a_json, &leer_pares_campo>("curva_gpu"),
    campo<&Lab::ajustes, &textos, &leer_textos>("ajustes"),
    campo<&Lab::avisos, &lista<Aviso>>("avisos"),
    campo<&Lab::valida>("valida"),
    campo<&Lab::enviada>("enviada"),
    campo<&Lab::no_mejora>("no_mejora"),
    campo<&Lab::mejor>("mejor"),
};

}  // namespace

// Gives other files the float form of the templates above, which the unnamed namespace keeps
// private to this one.
Json real32(float v) { return real(v); }

namespace escritura {

// Both branches are built as Json because the conditional operator needs one common type.
Objeto& Objeto::piezas(const std::optional<Piezas>& p) { return (*this)("piezas", p ? Json(*p) : Json(nullptr)); }
Objeto& Objeto::avisos(const std::vector<Aviso>& a) { return (*this)("avisos", lista(a)); }
Objeto& Objeto::pruebas_gpu(const char* clave, const std::vector<GpuRes>& g) { return (*this)(clave, lista(g)); }
Objeto& Objeto::ajustes(const std::vector<ParTexto>& a) { return (*this)("ajustes", textos(a)); }

}  // namespace escritura
float leer_real32(const Json& j) { return leer_real<float>(j); }

// The pair (8, 41.5) becomes [8, 41.5]; a second value that is not finite becomes null, which
// leer_pares reads as 0.
Json pares_a_json(const std::vector<Par>& pares) {
    Json r = Json::array();
    for (const auto& [a, b] : pares) r.push_back(Json::array({Json(a), real(b)}));
    return r;
}

// Order and repeated first values are kept. One malformed entry throws and discards the whole
// list, so a caller never gets part of it.
std::vector<Par> leer_pares(const Json& j) {
    if (!j.is_array()) throw json::ErrorJson("array expected");
    std::vector<Par> r;
    r.reserve(j.size());
    for (const auto& e : j) {
        if (!e.is_array() || e.size() != 2) throw json::ErrorJson("[integer, number] expected");
        std::uint32_t a = 0;
        json::leer_estricto(e[0], a);
        r.emplace_back(a, leer_real<float>(e[1]));
    }
    return r;
}

// These pairs sit in the namespace of their types because the JSON library finds them by
// argument-dependent lookup; Json(*p), Json(l) and the lista writer all depend on that.
void to_json(Json& j, const Puntos& p) { json::escribir_campos(j, p, kCamposPuntos); }
void from_json(const Json& j, Puntos& p) { json::leer_campos(j, p, kCamposPuntos); }
void to_json(Json& j, const Piezas& p) { json::escribir_campos(j, p, kCamposPiezas); }
void from_json(const Json& j, Piezas& p) { json::leer_campos(j, p, kCamposPiezas); }
void to_json(Json& j, const Dato& d) { json::escribir_campos(j, d, kCamposDato); }
void from_json(const Json& j, Dato& d) { json::leer_campos(j, d, kCamposDato); }
void to_json(Json& j, const NucleoLab& n) { json::escribir_campos(j, n, kCamposNucleoLab); }
void from_json(const Json& j, NucleoLab& n) { json::leer_campos(j, n, kCamposNucleoLab); }
void to_json(Json& j, const GpuRes& g) { json::escribir_campos(j, g, kCamposGpuRes); }
void from_json(const Json& j, GpuRes& g) { json::leer_campos(j, g, kCamposGpuRes); }
void to_json(Json& j, const Aviso& a) { json::escribir_campos(j, a, kCamposAviso); }
void from_json(const Json& j, Aviso& a) { json::leer_campos(j, a, kCamposAviso); }
void to_json(Json& j, const Lab& l) { json::escribir_campos(j, l, kCamposLab); }
void from_json(const Json& j, Lab& l) { json::leer_campos(j, l, kCamposLab); }

namespace lab {

Lab resultado_por_defecto() { return Lab{}; }

// A null, number, text or boolean is refused here with its own message; objects and arrays go on
// to a_registro, whose result is returned as it is.
nucleo::Resultado<Lab> leer_resultado(const Json& j) {
    if (!j.is_object() && !j.is_array()) return nucleo::fallo("Lab: object expected");
    return json::a_registro<Lab>(j);
}

// An empty history gives an empty array, not null.
std::string escribir_resultado(const std::vector<Lab>& lista) {
    Json r = Json::array();
    for (const auto& l : lista) r.push_back(Json(l));
    return json::escribir(r, json::Formato::compacto);
}

// Looser than the defaulted operator== on Piezas: brands, core counts, memory speed, latency and
// module count are ignored. Two runs with 32 GB of the same memory type, one at 4800 and one at
// 6000, count as the same machine.
bool mismas_piezas(const Piezas& a, const Piezas& b) {
    return a.cpu_modelo == b.cpu_modelo && a.gpu_modelo == b.gpu_modelo && a.ram_tipo == b.ram_tipo &&
           a.ram_gb == b.ram_gb && a.portatil == b.portatil;
}

}  // namespace lab

}  // namespace bench
