/*
 * Turns Spanish source texts into the language shown by the application the calling thread works
 * for. That application's context holds just an index, which poner_idioma stores and codigo_actual
 * reads back as a code. The translating functions pass that code to one process-wide Catalogo,
 * which parses a table when it is first asked for. System language names go through elegir_idioma,
 * which settles on a known code before the index is set.
 */
#include "idioma/idioma.hpp"

#include <atomic>

#include "nucleo/contexto.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/idioma.hpp"

namespace idioma {

// The JSON texts of the tables built into the program, by index − 1 (empty when a language has
// no table file); generated from web/src/idiomas/.
extern const std::array<std::string_view, NUMERO_TABLAS> TEXTOS_TABLAS;

namespace {

// The language one application shows, one word read and written without a lock.
struct Actual {
    // Zero is "es", so texts come out untranslated until a language is set.
    std::atomic<std::size_t> indice{0};
};

// Read through the calling thread's application: the texts are translated at some hundreds of
// places deep in every area, on that application's threads, which carry no other handle to it.
std::atomic<std::size_t>& indice_actual() { return nucleo::contexto().pieza<Actual>().indice; }

// Touches ASCII letters only, whatever the C locale; bytes of multibyte characters pass unchanged.
char minuscula(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string en_minusculas(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = minuscula(c);
    return r;
}

// Without a hyphen, find gives npos and the whole code comes back: "zh-CN" gives "zh", "ru" gives
// "ru".
std::string_view antes_del_guion(std::string_view s) { return s.substr(0, s.find('-')); }

}  // namespace

// ---- Catalogo ----------------------------------------------------------------------------------

Catalogo::Catalogo(std::array<std::string_view, NUMERO_TABLAS> textos)
    : tablas_(std::make_unique<std::array<Tabla, NUMERO_TABLAS>>()) {
    // Only views are kept, so the JSON texts must outlive the catalogue.
    for (std::size_t i = 0; i < NUMERO_TABLAS; ++i) (*tablas_)[i].texto = textos[i];
}

Catalogo::~Catalogo() = default;

const Mapa* Catalogo::mapa_de(std::string_view codigo) const {
    Indice i = indice_idioma(codigo);
    if (!i.encontrado || i.indice == 0) return nullptr;
    const Tabla& t = (*tablas_)[i.indice - 1];
    // Threads arriving together wait here for one parse. The map is not written again afterwards,
    // so callers read the returned pointer without a lock while the catalogue lives. An early
    // return also counts as done: an unreadable table stays empty and is logged once.
    std::call_once(t.hecho, [&] {
        if (t.texto.empty()) return;
        auto j = nucleo::json::analizar(t.texto);
        if (!j || !j->is_object()) {
            nucleo::diag("idioma", "la tabla {} no se puede leer; se usa vacía", codigo);
            return;
        }
        Mapa m;
        for (auto it = j->begin(); it != j->end(); ++it) {
            // A value that is not a text is not a translation; the key falls through.
            if (it.value().is_string()) m.emplace(it.key(), it.value().get<std::string>());
        }
        t.mapa = std::move(m);
    });
    return &t.mapa;
}

std::string Catalogo::traducir(std::string_view texto, std::string_view codigo) const {
    // Must come before the loop: "es" has no table, so the loop would go on to English.
    if (codigo == "es") return std::string(texto);
    const std::string clave(texto);
    for (std::string_view c : {codigo, std::string_view("en")}) {
        const Mapa* m = mapa_de(c);
        if (!m || m->empty()) continue;
        auto it = m->find(clave);
        if (it != m->end()) return it->second;
    }
    return clave;
}

const Catalogo& catalogo() {
    static const Catalogo c(TEXTOS_TABLAS);
    return c;
}

// ---- the current language ------------------------------------------------------------------------

Indice indice_idioma(std::string_view codigo) {
    // For example "pt-BR" is CODIGOS[3] and gives index 4.
    if (codigo == "es") return {true, 0};
    for (std::size_t i = 0; i < NUMERO_TABLAS; ++i)
        if (CODIGOS[i] == codigo) return {true, i + 1};
    return {false, NUMERO_TABLAS + 1};
}

const std::string& codigo_actual() {
    static const std::array<std::string, NUMERO_TABLAS + 1> codigos = [] {
        std::array<std::string, NUMERO_TABLAS + 1> c;
        c[0] = "es";
        for (std::size_t i = 0; i < NUMERO_TABLAS; ++i) c[i + 1] = std::string(CODIGOS[i]);
        return c;
    }();
    // Loaded once, so the range check and the lookup see the same value. Relaxed order is enough
    // because the index publishes no other data.
    std::size_t i = indice_actual().load(std::memory_order_relaxed);
    return i > NUMERO_TABLAS ? codigos[0] : codigos[i];
}

void poner_idioma(std::string_view codigo) {
    Indice i = indice_idioma(codigo);
    indice_actual().store(i.encontrado ? i.indice : 1, std::memory_order_relaxed);
}

std::string traducir(std::string_view texto) { return catalogo().traducir(texto, codigo_actual()); }

const Mapa* mapa_de(std::string_view codigo) { return catalogo().mapa_de(codigo); }

std::string motivo(std::string_view razon) { return traducir(razon); }

// Nested reasons are translated first, by recursion, and each then fills the gap named by its
// hueco.
std::string motivo(const nucleo::Fallo& f) {
    if (f.plantilla.empty()) return traducir(f.mensaje);
    std::vector<nucleo::texto::Valor> valores(f.valores.begin(), f.valores.end());
    std::vector<std::string> dichos;
    dichos.reserve(f.motivos.size());
    for (const auto& m : f.motivos) dichos.push_back(motivo(m));
    // Runs after dichos is complete, since valores refers to its strings and a growing vector
    // could move them.
    for (std::size_t i = 0; i < f.motivos.size(); ++i) valores.emplace_back(f.motivos[i].hueco, dichos[i]);
    // The template is translated before filling because the tables are keyed by the text with its
    // placeholders; a filled sentence would match no row.
    return nucleo::texto::rellenar(traducir(f.plantilla), valores);
}

std::string rellenar(std::string_view texto,
                     std::initializer_list<std::pair<std::string_view, std::string_view>> valores) {
    return nucleo::texto::rellenar(texto, {valores.begin(), valores.size()});
}

std::string traducir(std::string_view texto,
                     std::initializer_list<std::pair<std::string_view, std::string_view>> valores) {
    return rellenar(traducir(texto), valores);
}

// ---- detection -------------------------------------------------------------------------------------

std::string_view elegir_idioma(std::string_view idioma_sistema) {
    // "pt_PT" becomes "pt-pt", which does not start with "pt-br"; its primary part "pt" then
    // selects "pt-BR". An empty name matches neither pass and gives "en".
    std::string normal = en_minusculas(idioma_sistema);
    std::string_view primario(normal);
    primario = primario.substr(0, primario.find_first_of("-_"));
    std::string primario_copia(primario);
    for (char& c : normal)
        if (c == '_') c = '-';

    std::array<std::string_view, NUMERO_TABLAS + 1> codigos{};
    codigos[0] = "es";
    for (std::size_t i = 0; i < NUMERO_TABLAS; ++i) codigos[i + 1] = CODIGOS[i];

    for (std::string_view c : codigos)
        if (normal.rfind(en_minusculas(c), 0) == 0) return c;
    // The code's part is compared without lowering its case, so table codes need a lowercase
    // primary part.
    for (std::string_view c : codigos)
        if (antes_del_guion(c) == primario_copia) return c;
    return "en";
}

void detectar_idioma() {
    auto preferidos = plataforma::idiomas_preferidos();
    // The chosen view points at static code text, not into preferidos.
    poner_idioma(elegir_idioma(preferidos.empty() ? std::string_view() : std::string_view(preferidos.front())));
}

}  // namespace idioma
