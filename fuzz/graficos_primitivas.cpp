// The settings-file primitives and the catalogues over arbitrary bytes. The input is a file's
// bytes, a key and a value, split at NUL bytes. Edits change only what they name, every
// catalogue offers each key once, and what leaves is valid text.
// fuzz-enlaza: kestrun_graficos
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "graficos/catalogo.hpp"
#include "graficos/json_vistas.hpp"
#include "graficos/primitivas.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "objetivo.hpp"

namespace {

// Counts line feeds only, so a lone carriage return does not register. The edit checks compare
// this count before and after, which exposes an edit that splits, joins or drops a line.
std::size_t saltos(std::string_view t) { return static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n')); }

// Json(c) turns the whole list into one text, so a single UTF-8 check covers every string the
// entries write out.
void claves_unicas(const std::vector<graficos_editar::AjusteEditable>& c) {
    std::set<std::string> vistas;
    for (const auto& a : c) {
        // insert gives false in second when the key is already in the set, so a repeated key fails
        // here. The comparison is exact, case included.
        FUZZ_EXIGIR(vistas.insert(a.clave).second);
        FUZZ_EXIGIR(a.tipo == "lista" || a.tipo == "si_no" || a.tipo == "numero");
        // A list may still come with no options; the other two types must have none.
        FUZZ_EXIGIR(a.tipo == "lista" || a.opciones.empty());
    }
    FUZZ_EXIGIR(nucleo::utf8::es_valido(nucleo::json::escribir(Json(c))));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* datos, std::size_t largo) {
    const std::string_view todo = fuzz::texto(datos, largo);
    // Only the first two NUL bytes cut the input: "a=1", NUL, "b", NUL, "2" gives the file "a=1",
    // the key "b" and the value "2". Without a second NUL the value is "1", and without any the
    // key is empty too. Later NULs stay in the value.
    const auto c1 = todo.find('\0');
    const std::string_view bytes = todo.substr(0, c1);
    std::string_view resto = c1 == std::string_view::npos ? std::string_view() : todo.substr(c1 + 1);
    const auto c2 = resto.find('\0');
    const std::string clave = nucleo::utf8::con_sustitucion(resto.substr(0, c2));
    std::string valor = c2 == std::string_view::npos ? "1" : nucleo::utf8::con_sustitucion(resto.substr(c2 + 1));
    // A line break in the value would add a line and upset the line counts below. The key keeps
    // its own line breaks.
    std::erase_if(valor, [](char c) { return c == '\n' || c == '\r' || c == '"'; });

    const auto t = graficos_editar::decodificar(bytes);
    FUZZ_EXIGIR(nucleo::utf8::es_valido(t.texto));
    // UTF-16 excludes both other flags, while latin1 and bom may be set together.
    FUZZ_EXIGIR(!(t.utf16 && t.latin1) && !(t.utf16 && t.bom));
    const std::string& texto = t.texto;

    // ini: a key that no entry holds leaves the text byte for byte; a change keeps every line.
    const auto entradas = graficos_editar::leer_ini(texto);
    for (const auto& e : entradas) FUZZ_EXIGIR(e.clave.find('\n') == std::string::npos && e.valor.find('\n') == std::string::npos);
    // Keys match without regard to ASCII case, so an entry "FOO" counts as present for the key
    // "foo".
    const bool presente = std::any_of(entradas.begin(), entradas.end(), [&](const auto& e) {
        return nucleo::texto::iguales_sin_mayusculas_ascii(e.clave, clave);
    });
    std::string editado = texto;
    graficos_editar::poner_ini(editado, std::nullopt, clave, valor);
    FUZZ_EXIGIR(saltos(editado) == saltos(texto));
    if (!presente && clave.find(';') == std::string::npos) FUZZ_EXIGIR(editado == texto);
    // The entries were read from texto, so the copy is restored before they are used to edit it.
    editado = texto;
    graficos_editar::poner_clave(entradas, editado, clave, valor);
    FUZZ_EXIGIR(saltos(editado) == saltos(texto));

    editado = texto;
    graficos_editar::poner_linea_source(editado, clave, valor);
    FUZZ_EXIGIR(saltos(editado) == saltos(texto));
    editado = texto;
    graficos_editar::poner_valor_rage(editado, clave, valor);
    FUZZ_EXIGIR(saltos(editado) == saltos(texto));
    editado = texto;
    graficos_editar::poner_atributo_xml(editado, "RenderProfile", clave, valor);
    FUZZ_EXIGIR(saltos(editado) == saltos(texto));
    for (const auto& e : graficos_editar::leer_elementos_rage(texto)) FUZZ_EXIGIR(e.valor.find('"') == std::string::npos);

    const auto b = graficos_editar::texto_bool(valor, clave);
    FUZZ_EXIGIR(b == "true" || b == "false" || b == "True" || b == "False");
    double x = 0;
    // The number comes from the raw bytes, not the decoded text, so it can be any double, NaN and
    // infinities included.
    if (bytes.size() >= sizeof x) {
        std::memcpy(&x, bytes.data(), sizeof x);
        const auto n = graficos_editar::formatear_numero(x);
        FUZZ_EXIGIR(n != "-0");
        if (std::isfinite(x) && std::fabs(x) < 1e12) {
            // Half a unit of the third decimal is allowed: 1.23456 may come back as 1.235, which
            // is 0.00044 away. The 1e-9 absorbs floating-point error.
            FUZZ_EXIGIR(std::fabs(std::stod(n) - x) <= 0.0005 + 1e-9);
            // "1.5" and "100" pass; "1.50" and "1." do not.
            FUZZ_EXIGIR(n.find('.') == std::string::npos || (n.back() != '0' && n.back() != '.'));
        }
    }
    // The key is already valid UTF-8 here, so a failure means the naming function broke a
    // character.
    FUZZ_EXIGIR(nucleo::utf8::es_valido(graficos_editar::nombre_legible(clave)));
    FUZZ_EXIGIR(nucleo::utf8::es_valido(graficos_editar::nombre_de_clave(clave)));

    graficos_editar::Maquina m;
    // The catalogue and the direct writer must get this same machine, or their entries could not
    // be compared.
    m.monitores = 2;
    claves_unicas(graficos_editar::catalogo_unreal(texto));
    claves_unicas(graficos_editar::catalogo_unreal3(texto));
    claves_unicas(graficos_editar::catalogo_source(texto));
    claves_unicas(graficos_editar::catalogo_rage(texto));
    const auto redengine = graficos_editar::catalogo_redengine(texto, m);
    claves_unicas(redengine);
    // The answer's writer, which writes the same entries without making the list, writes them alike.
    if (const auto doc = graficos::DocumentoJson::analizar(texto)) {
        std::string escritas, una_a_una;
        graficos_editar::anadir_json_redengine(escritas, *doc, m);
        // The writer adds no enclosing brackets, so the entries are joined by bare commas; an
        // empty catalogue must leave both strings empty.
        for (std::size_t i = 0; i < redengine.size(); ++i) {
            if (i) una_a_una += ',';
            graficos_editar::anadir_json(una_a_una, redengine[i]);
        }
        FUZZ_EXIGIR(escritas == una_a_una);
    }
    claves_unicas(graficos_editar::catalogo_dunia(texto));
    claves_unicas(graficos_editar::catalogo_redengine3(texto));
    return 0;
}
