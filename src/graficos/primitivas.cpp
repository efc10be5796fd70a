/*
 * Decodes settings files into UTF-8 text, cuts that text into lines, INI entries, elements or
 * quoted pieces, and replaces single values in it. The readers ending in _vistas, and the line and
 * quote cutters, return views into the caller's text, which stop being valid once that text
 * changes. The writers therefore either build a second string and move it in at the end, or
 * replace one span and return at once. When nothing matches, the text is left as it was. The last
 * functions read values from the registry instead of a file.
 */
#include "graficos/primitivas.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <system_error>

#include "graficos/graficos.hpp"
#include "graficos/reglas.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace graficos_editar {

namespace fs = std::filesystem;
using nucleo::texto::iguales_sin_mayusculas_ascii;
using nucleo::texto::recortar;

nucleo::Resultado<std::string> leer_bytes(const fs::path& ruta) {
    auto bytes = nucleo::leer_archivo(ruta, graficos::kTamanoMaximo);
    // The cause is taken from errno, so no call that could set it may come between the failed read
    // and this line.
    if (!bytes) return nucleo::fallo(errno == EFBIG ? std::string("file too large") : std::generic_category().message(errno));
    return std::move(*bytes);
}

TextoAjustes decodificar(std::string_view b) {
    TextoAjustes t;
    // Tested before the UTF-8 check: the byte FF never occurs in valid UTF-8, so this text would
    // otherwise be taken for Latin-1.
    if (b.size() >= 2 && b.starts_with("\xFF\xFE")) {
        t.texto = nucleo::utf8::de_utf16le(b.substr(2));
        t.utf16 = true;
        return t;
    }
    // The mark is cut from the text and lives on only in the flag. If the rest is not valid UTF-8,
    // both bom and latin1 end up set.
    if (b.size() >= 3 && b.starts_with("\xEF\xBB\xBF")) {
        b.remove_prefix(3);
        t.bom = true;
    }
    if (nucleo::utf8::es_valido(b)) {
        t.texto = std::string(b);
        return t;
    }
    // Cannot fail, since every byte is a code point of the same number. Bytes from 80 up take two
    // bytes in UTF-8 (E9 becomes C3 A9), hence the doubled reservation.
    t.latin1 = true;
    t.texto.reserve(b.size() * 2);
    for (unsigned char c : b) nucleo::utf8::agregar(t.texto, c);
    return t;
}

nucleo::Resultado<TextoAjustes> leer_texto(const fs::path& ruta) {
    auto bytes = leer_bytes(ruta);
    if (!bytes) return bytes.error();
    return decodificar(*bytes);
}

std::string formatear_numero(double x) {
    // Most values are whole: written straight, without the formatted-print machinery. Below 1e15
    // a whole double is exact, so the digits are those "%.3f" gives.
    if (std::abs(x) < 1e15 && x == std::trunc(x)) return std::to_string(static_cast<std::int64_t>(x));
    // Written exactly as "%.3f" rounds it, without the formatted-print machinery; room for the
    // largest double's every digit, which a short buffer would cut off.
    char buf[512];
    // The longest result has a sign, 309 digits, the point and three decimals, 314 characters.
    // Infinities and NaN also come here, and their names hold no point, so the trimming below
    // passes them by.
    const auto [fin, ec] = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 3);
    std::string s = ec == std::errc() ? std::string(buf, fin) : std::string("0");
    // Zeros go only when there is a point, and the loop stops at it: "2.500" becomes "2.5", while
    // "1000000000000000.000" loses its decimals and keeps the zeros of the whole part.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A small negative number rounds to zero; the sign alone would read as a different value.
    if (s == "-0") s = "0";
    return s;
}

std::vector<std::string_view> partir_en_comillas(std::string_view texto) {
    std::vector<std::string_view> piezas;
    std::size_t i = 0;
    for (;;) {
        const auto q = texto.find('"', i);
        // A text with n quotes gives n + 1 pieces, empty ones included, so the pieces at odd
        // positions are those that follow an opening quote.
        piezas.push_back(texto.substr(i, q == std::string_view::npos ? std::string_view::npos : q - i));
        if (q == std::string_view::npos) return piezas;
        i = q + 1;
    }
}

// The pieces joined again are the text byte for byte, which the rewriting functions rely on. An
// empty text has no lines, and a final "\n" does not open another: "a\nb\n" gives "a\n" and "b\n".
std::vector<std::string_view> lineas(std::string_view texto) {
    std::vector<std::string_view> r;
    std::size_t i = 0;
    while (i < texto.size()) {
        const auto fin = texto.find('\n', i);
        const std::size_t corte = fin == std::string_view::npos ? texto.size() : fin + 1;
        r.push_back(texto.substr(i, corte - i));
        i = corte;
    }
    return r;
}

std::pair<std::string_view, std::string_view> contenido_y_final(std::string_view linea) {
    std::size_t n = linea.size();
    while (n > 0 && (linea[n - 1] == '\r' || linea[n - 1] == '\n')) --n;
    return {linea.substr(0, n), linea.substr(n)};
}

namespace {

// The line without its "\n" and one "\r" before it.
std::string_view sin_salto(std::string_view linea) {
    if (linea.ends_with('\n')) linea.remove_suffix(1);
    if (linea.ends_with('\r')) linea.remove_suffix(1);
    return linea;
}

// The size test comes first because front() and back() need a character to look at. "[]" passes
// and names an empty section.
bool es_cabecera(std::string_view t) { return t.size() >= 2 && t.front() == '[' && t.back() == ']'; }

// Trailing white space only (ASCII and Unicode), so indentation before a key survives.
std::string_view sin_espacio_final(std::string_view s) {
    while (!s.empty()) {
        // Steps back over UTF-8 continuation bytes (10xxxxxx) to the start of the last character,
        // since a Unicode space can take several bytes.
        std::size_t inicio = s.size() - 1;
        while (inicio > 0 && (static_cast<unsigned char>(s[inicio]) & 0xC0) == 0x80) --inicio;
        std::size_t i = inicio;
        const char32_t c = nucleo::utf8::siguiente(s, i);
        // A decode that does not end exactly at the end of the text means broken bytes, which are
        // kept.
        if (i != s.size() || !nucleo::utf8::es_espacio(c)) break;
        s = s.substr(0, inicio);
    }
    return s;
}

}  // namespace

std::vector<VistaIni> leer_ini_vistas(std::string_view texto) {
    std::vector<VistaIni> r;
    // One entry per line at most, so the vector never has to grow while it is filled.
    r.reserve(static_cast<std::size_t>(std::count(texto.begin(), texto.end(), '\n')) + 1);
    std::string_view seccion;
    std::size_t i = 0;
    while (i < texto.size()) {
        const auto fin = texto.find('\n', i);
        const std::size_t corte = fin == std::string_view::npos ? texto.size() : fin + 1;
        const auto t = graficos::recortado(sin_salto(texto.substr(i, corte - i)));
        i = corte;
        if (es_cabecera(t)) {
            // Entries above the first header carry an empty section name.
            seccion = t.substr(1, t.size() - 2);
            continue;
        }
        const auto igual = t.find('=');
        // The "=" test must come first: it also rules out an empty line, on which front() would be
        // invalid. The first "=" splits, so "a=b=c" has the value "b=c".
        if (igual == std::string_view::npos || t.front() == ';') continue;
        r.push_back({seccion, graficos::recortado(t.substr(0, igual)), graficos::recortado(t.substr(igual + 1))});
    }
    return r;
}

std::vector<EntradaIni> leer_ini(std::string_view texto) {
    const auto vistas = leer_ini_vistas(texto);
    std::vector<EntradaIni> r;
    r.reserve(vistas.size());
    for (const auto& v : vistas) r.push_back({std::string(v.seccion), std::string(v.clave), std::string(v.valor)});
    return r;
}

namespace {

// Every key line whose new value `nuevo(seccion, clave)` gives (a pointer, null to leave it)
// gets it; the text before "=" keeps its indentation and the line its ending.
template <class Nuevo>
void reescribir_ini(std::string& texto, std::size_t mas, Nuevo&& nuevo) {
    std::string r;
    r.reserve(texto.size() + mas);
    // This name is a view into `texto`, as are the lines, so `texto` must not be touched until the
    // loop is over.
    std::string_view actual;
    bool cambiado = false;
    for (auto linea : lineas(texto)) {
        const auto [contenido, final] = contenido_y_final(linea);
        const auto t = recortar(contenido);
        if (es_cabecera(t)) {
            actual = t.substr(1, t.size() - 2);
            r += linea;
            continue;
        }
        const auto igual = contenido.find('=');
        if (igual != std::string_view::npos) {
            // Comment lines need no test of their own: in ";fov=90" the key is ";fov", which does
            // not match "fov".
            if (const std::string_view* v = nuevo(actual, recortar(contenido.substr(0, igual)))) {
                // Spaces around "=" are dropped and all after it is replaced: "  fov = 90\r\n"
                // given 100 becomes "  fov=100\r\n".
                r += sin_espacio_final(contenido.substr(0, igual));
                r += '=';
                r += *v;
                r += final;
                cambiado = true;
                continue;
            }
        }
        r += linea;
    }
    if (cambiado) texto = std::move(r);
}

}  // namespace

void poner_ini(std::string& texto, std::optional<std::string_view> seccion, std::string_view clave,
               std::string_view valor) {
    reescribir_ini(texto, valor.size(), [&](std::string_view actual, std::string_view k) -> const std::string_view* {
        // No section and an empty one differ: the first matches anywhere, the second only lines
        // above the first header or under "[]".
        const bool es = iguales_sin_mayusculas_ascii(k, clave) && (!seccion || iguales_sin_mayusculas_ascii(actual, *seccion));
        return es ? &valor : nullptr;
    });
}

std::string clave_ini(std::string_view seccion, std::string_view clave) {
    // The section's length first: no section name and key can run into another pair.
    std::string r = std::to_string(seccion.size());
    // Section "ab" with key "c" gives "2:abc", while "a" with "bc" gives "1:abc".
    r += ':';
    r += nucleo::texto::minusculas_ascii(seccion);
    r += nucleo::texto::minusculas_ascii(clave);
    return r;
}

void poner_ini_todos(std::string& texto, const ValoresIni& valores) {
    if (valores.empty()) return;
    // Declared outside the lambda because a pointer to it is returned. The next match overwrites
    // it, by which time the earlier value has been copied into the result.
    std::string_view hallado;
    reescribir_ini(texto, 0, [&](std::string_view actual, std::string_view k) -> const std::string_view* {
        const auto v = valores.find(clave_ini(actual, k));
        if (v == valores.end()) return nullptr;
        hallado = v->second;
        return &hallado;
    });
}

void poner_clave(const std::vector<EntradaIni>& entradas, std::string& texto, std::string_view clave,
                 std::string_view valor) {
    for (const auto& e : entradas) {
        if (!iguales_sin_mayusculas_ascii(e.clave, clave)) continue;
        // The section is passed even when empty, so a key found above the first header is not also
        // changed inside the sections. Repeated lines of the key within that section all get the
        // value.
        poner_ini(texto, std::string_view(e.seccion), clave, valor);
        return;
    }
}

std::optional<bool> leer_bool(std::string_view texto) {
    // Compared in place, without a lower-case copy: asked of every value of files of hundreds.
    if (nucleo::texto::iguales_sin_mayusculas_ascii(texto, "true")) return true;
    if (nucleo::texto::iguales_sin_mayusculas_ascii(texto, "false")) return false;
    // Anything else, "1" and "0" included, is not a boolean here, and the caller can tell that
    // from false.
    return std::nullopt;
}

std::string texto_bool(std::string_view nuevo, std::string_view actual) {
    const bool encendido = nuevo == "1" || (nuevo.size() == 4 && iguales_sin_mayusculas_ascii(nuevo, "true"));
    bool minuscula = false;
    if (!actual.empty()) {
        std::size_t i = 0;
        // Only the first character decides: "false" gives "true", while "FALSE" and an empty
        // current value give "True" when switched on.
        minuscula = nucleo::utf8::es_minuscula(nucleo::utf8::siguiente(actual, i));
    }
    if (minuscula) return encendido ? "true" : "false";
    return encendido ? "True" : "False";
}

namespace {

// Where `value="` starts in `s` with its '=' at or after `desde`: found by its '=', which the
// library finds far faster than a search for the whole word, asked of every line of the file.
std::size_t buscar_value(std::string_view s, std::size_t desde) {
    // At least five characters must precede the "=" for "value" to fit, which also keeps the
    // subtraction from wrapping around.
    for (std::size_t igual = s.find('=', desde); igual != std::string_view::npos; igual = s.find('=', igual + 1))
        if (igual >= 5 && igual + 1 < s.size() && s[igual + 1] == '"' && s.substr(igual - 5, 5) == "value") return igual - 5;
    return std::string_view::npos;
}

}  // namespace

std::vector<ElementoRage> leer_elementos_rage(std::string_view texto) {
    const auto vistas = leer_elementos_rage_vistas(texto);
    std::vector<ElementoRage> r;
    r.reserve(vistas.size());
    for (const auto& v : vistas) r.push_back({std::string(v.seccion), std::string(v.nombre), std::string(v.valor)});
    return r;
}

std::vector<VistaRage> leer_elementos_rage_vistas(std::string_view texto) {
    std::vector<VistaRage> r;
    r.reserve(static_cast<std::size_t>(std::count(texto.begin(), texto.end(), '\n')) + 1);
    std::string_view seccion;
    for (auto linea : lineas(texto)) {
        auto resto = recortar(sin_salto(linea));
        if (!resto.starts_with('<')) continue;
        resto.remove_prefix(1);
        // The space rule keeps out longer names such as minvalue="...". Each retry starts at p +
        // 6, just past the "=" found at p + 5, so the search moves on.
        if (auto p = buscar_value(resto, 0); p != std::string_view::npos) {
            // The first `value="` that has a space before it.
            while (p != std::string_view::npos && (p == 0 || resto[p - 1] != ' ')) p = buscar_value(resto, p + 6);
            // A line whose only matches lack the space is neither an element nor a new section.
            if (p == std::string_view::npos) continue;
            --p;
            // For <fov value="90" /> the text after "<" has its space at p = 3, so the name is the
            // 3 characters before it and the value starts at 11, past the 8 characters of space,
            // word, "=" and quote.
            auto valor = resto.substr(p + 8);
            valor = valor.substr(0, valor.find('"'));
            r.push_back({seccion, resto.substr(0, p), valor});
            continue;
        }
        // A closing tag does not end the section: later elements keep its name until another line
        // opens one.
        if (resto.starts_with('/') || resto.starts_with('?')) continue;
        while (resto.ends_with('>')) resto.remove_suffix(1);
        seccion = resto;
    }
    return r;
}

void poner_valor_rage(std::string& texto, std::string_view nombre, std::string_view valor) {
    // Exactly the value the reader reads for the name, its first element: a value not closed on
    // its line ends with that line, never at a quote of a later one.
    for (const auto& e : leer_elementos_rage_vistas(texto)) {
        if (e.nombre != nombre) continue;
        // The value is a view into `texto`, so the pointer difference is its offset. The
        // replacement may move the buffer and leave the views dangling, so the loop must end here.
        texto.replace(static_cast<std::size_t>(e.valor.data() - texto.data()), e.valor.size(), valor);
        return;
    }
}

void poner_atributo_xml(std::string& texto, std::string_view elemento, std::string_view atributo,
                        std::string_view valor) {
    if (!graficos::atributo_xml(texto, elemento, atributo)) return;
    // ASCII lowering keeps every byte in its place, so positions found in this copy hold in
    // `texto` too.
    const std::string bajo = nucleo::texto::minusculas_ascii(texto);
    // The space after the name keeps a longer element name that begins the same from matching.
    const auto etiqueta = bajo.find("<" + nucleo::texto::minusculas_ascii(elemento) + " ");
    if (etiqueta == std::string::npos) return;
    // Attributes past this ">" belong to other elements. Without one, find gives the largest
    // number and min turns it into the end of the text.
    const auto cierre = std::min(bajo.find('>', etiqueta), bajo.size());
    const std::string buscado = nucleo::texto::minusculas_ascii(atributo) + "=\"";
    std::size_t p = etiqueta;
    while ((p = bajo.find(buscado, p + 1)) != std::string::npos && p < cierre) {
        // Without this, looking for width would also stop at maxwidth.
        if (!graficos::espacio_antes(bajo, p)) continue;
        const auto inicio = p + buscado.size();
        const auto fin = bajo.find('"', inicio);
        if (fin == std::string::npos) return;
        texto.replace(inicio, fin - inicio, valor);
        return;
    }
}

void poner_linea_source(std::string& texto, std::string_view clave, std::string_view valor) {
    std::string r;
    r.reserve(texto.size() + valor.size());
    bool cambiado = false;
    for (auto linea : lineas(texto)) {
        // The ending stays out of the pieces: a line with three quotes must not lose it.
        const auto [contenido, final] = contenido_y_final(linea);
        const auto piezas = partir_en_comillas(contenido);
        // "fov" "90" splits into an empty piece, fov, a space, 90 and an empty piece: the key is
        // piece 1 and the value piece 3, so fewer than four pieces hold no value.
        if (piezas.size() < 4 || !iguales_sin_mayusculas_ascii(recortar(piezas[1]), clave)) {
            r += linea;
            continue;
        }
        for (std::size_t k = 0; k < piezas.size(); ++k) {
            // Puts back the quote that the split removed between each two pieces.
            if (k) r += '"';
            r += k == 3 ? valor : piezas[k];
        }
        r += final;
        cambiado = true;
    }
    if (cambiado) texto = std::move(r);
}

std::string texto_valor_json(const Json& v) {
    // Written as JSON, a string would come out with its quotes and escapes.
    if (v.is_string()) return v.get<std::string>();
    return nucleo::json::escribir(v);
}

nucleo::Resultado<plataforma::Clave> abrir_clave_registro(std::string_view origen, bool escritura) {
    if (origen.size() < 5 || !origen.starts_with("HKCU\\")) return nucleo::fallo("origen raro");
    auto clave = plataforma::registro()->abrir(plataforma::Raiz::hkcu, origen.substr(5), plataforma::Vista::defecto,
                                               escritura ? plataforma::Acceso::escritura : plataforma::Acceso::lectura);
    // This number is a system error code, unlike the errno in leer_bytes, hence the other
    // category.
    if (!clave) return nucleo::fallo(std::system_category().message(clave.error()));
    return clave;
}

std::vector<std::pair<std::string, std::uint32_t>> leer_dwords_registro(std::string_view origen) {
    std::vector<std::pair<std::string, std::uint32_t>> r;
    auto clave = abrir_clave_registro(origen, false);
    if (!clave) return r;
    for (const auto& v : clave->valores()) {
        // Other types are passed over, and so is a DWORD stored with fewer than its four bytes.
        if (v.tipo != plataforma::TipoValor::dword || v.tamano_datos() < 4) continue;
        r.emplace_back(v.nombre, static_cast<std::uint32_t>(v.numero));
    }
    return r;
}

}  // namespace graficos_editar
