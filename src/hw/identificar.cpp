/*
 * Turns the raw texts that devices and firmware report into ids, usable names and numbers. The
 * functions keep no state and depend only on their arguments and the constant tables at the top.
 * Most comparisons run on a lower-cased or upper-cased copy, while the text returned keeps its own
 * spelling. The splitting and trimming helpers feed the filters: con_marca works on the pieces
 * from partir and joins the survivors with unir, and palabras_modelo filters the words from
 * palabras_blancas.
 */
#include "hw/identificar.hpp"

#include <algorithm>
#include <array>

#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace hw {

namespace {

// Entries are lower case and start with a space, so only a whole trailing word or phrase matches.
// The declared size must equal the number of entries: a spare slot would be an empty suffix, which
// matches without shortening the name and would keep quitar_sufijos looping forever.
constexpr std::array<std::string_view, 10> kSufijos = {
    " hands-free ag audio", " hands-free ag", " hands-free", " handsfree", " stereo",
    " estéreo", " avrcp transport", " game", " chat", " manos libres"};

// These match anywhere in the name, even inside a longer word, so a short addition can discard
// many names. A spare slot in the array would be an empty text, found in every name.
constexpr std::array<std::string_view, 10> kFragmentosGenericos = {
    "hid", "dispositivo", "device", "compatible", "puente", "bridge", "pci", "bluetooth", "netvista", "{"};
// These count only as whole words, and a name is generic through them only when all its words are
// listed.
constexpr std::array<std::string_view, 17> kPalabrasGenericas = {
    "usb", "wireless", "inalámbrico", "inalámbrica", "2.4g", "gaming", "optical", "óptico", "estándar",
    "keyboard", "mouse", "receiver", "teclado", "ratón", "raton", "keyboards", "mice"};
constexpr std::array<std::string_view, 10> kMarcadoresFirmware = {
    "to be filled", "default string", "not applicable", "not available", "system product name",
    "system manufacturer", "base board", "none", "n/a", "oem"};

struct Familia {
    std::string_view prefijo;
    std::string_view marca;
};
// Prefixes are lower case because con_marca compares them with a lower-cased name. The shortest,
// "inzone", has six characters, which is the minimum length con_marca checks before searching; a
// shorter prefix would need that limit lowered.
constexpr std::array<Familia, 8> kFamilias = {{{"linkbuds", "Sony"},
                                                {"inzone", "Sony"},
                                                {"galaxy buds", "Samsung"},
                                                {"pixel buds", "Google"},
                                                {"quietcomfort", "Bose"},
                                                {"soundlink", "Bose"},
                                                {"freebuds", "Huawei"},
                                                {"momentum", "Sennheiser"}}};

bool es_digito(char c) { return c >= '0' && c <= '9'; }
bool es_hex(char c) { return es_digito(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool es_alnum_ascii(char c) { return es_digito(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::vector<std::string> palabras_blancas(std::string_view s) {
    std::vector<std::string> r;
    std::size_t i = 0;
    std::string actual;
    while (i < s.size()) {
        std::size_t antes = i;
        char32_t c = nucleo::utf8::siguiente(s, i);
        if (nucleo::utf8::es_espacio(c)) {
            if (!actual.empty()) r.push_back(std::move(actual));
            // A moved-from string has unspecified contents, so it is cleared before the next word
            // starts.
            actual.clear();
        } else {
            // The original bytes are copied instead of encoding the character again, so a word
            // comes out exactly as it stood in the input.
            actual.append(s.substr(antes, i - antes));
        }
    }
    if (!actual.empty()) r.push_back(std::move(actual));
    return r;
}

}  // namespace

// Only a to z change, so the length and every byte position stay the same and multi-byte
// characters are left intact.
std::string mayusculas_ascii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string recortado(std::string_view s) { return std::string(nucleo::texto::recortar(s)); }
bool empieza(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool contiene(std::string_view s, std::string_view t) { return s.find(t) != std::string_view::npos; }

// Empty pieces are kept: n separators give n + 1 pieces, and an empty text gives one empty piece.
// The separator must not be empty, since the search would then never advance.
std::vector<std::string> partir(std::string_view s, std::string_view sep) {
    std::vector<std::string> r;
    std::size_t desde = 0;
    while (true) {
        auto p = s.find(sep, desde);
        if (p == std::string_view::npos) {
            r.emplace_back(s.substr(desde));
            return r;
        }
        r.emplace_back(s.substr(desde, p - desde));
        desde = p + sep.size();
    }
}

std::string unir(const std::vector<std::string>& piezas, std::string_view sep) {
    std::string r;
    for (std::size_t i = 0; i < piezas.size(); ++i) {
        if (i) r += sep;
        r += piezas[i];
    }
    return r;
}

std::vector<std::string> palabras_alfanumericas(std::string_view s) {
    std::vector<std::string> r;
    std::u32string actual;
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t c = nucleo::utf8::siguiente(s, i);
        if (nucleo::utf8::es_alfanumerico(c)) {
            actual.push_back(nucleo::utf8::minuscula(c));
        } else if (!actual.empty()) {
            r.push_back(nucleo::utf8::a_utf8(actual));
            actual.clear();
        }
    }
    if (!actual.empty()) r.push_back(nucleo::utf8::a_utf8(actual));
    return r;
}

std::optional<std::uint16_t> hex_tras(std::string_view texto, std::string_view marcador) {
    auto p = texto.find(marcador);
    if (p == std::string_view::npos) return std::nullopt;
    std::size_t i = p + marcador.size(), fin = i;
    while (fin < texto.size() && es_hex(texto[fin])) ++fin;
    // Only the first marker is tried; if no digit follows it, there is no result even when the
    // marker appears again later.
    if (fin == i) return std::nullopt;
    // Bluetooth ids put extra digits in front: "VID&0002054C" has eight, and skipping to the last
    // four leaves 054C. Four digits are also the most that v can hold.
    if (fin - i > 4) i = fin - 4;
    std::uint16_t v = 0;
    for (std::size_t k = i; k < fin; ++k) {
        char c = texto[k];
        int d = es_digito(c) ? c - '0' : (c >= 'a' ? c - 'a' + 10 : c - 'A' + 10);
        v = static_cast<std::uint16_t>(v * 16 + d);
    }
    return v;
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> vid_pid(std::string_view id) {
    // hex_tras compares exactly, so the id is upper-cased to match the markers.
    // "vid_046d&pid_c52b" gives 0x046D and 0xC52B, the "&" ending the first number.
    std::string u = mayusculas_ascii(id);
    auto v = hex_tras(u, "VID_");
    if (!v) v = hex_tras(u, "VID&");
    auto p = hex_tras(u, "PID_");
    if (!p) p = hex_tras(u, "PID&");
    // Half an identity is not returned: both numbers are required.
    if (!v || !p) return std::nullopt;
    return std::pair{*v, *p};
}

bool es_concentrador_usb(std::string_view nombre) {
    // Comparing whole words accepts "USB2.0 Hub" but not a name that merely contains those
    // letters, such as "Hubble".
    for (const auto& w : palabras_alfanumericas(nombre))
        if (w == "hub") return true;
    return false;
}

std::string quitar_sufijos(std::string_view nombre) {
    std::string t = recortado(nombre);
    bool otra = true;
    // Suffixes can be stacked, so the search restarts after each cut: "X Stereo Hands-Free" loses
    // " Hands-Free" first and then " Stereo".
    while (otra) {
        otra = false;
        for (auto suf : kSufijos) {
            // A name no longer than the suffix is left alone, so the result never becomes empty
            // through a cut.
            if (t.size() <= suf.size()) continue;
            std::size_t inicio = t.size() - suf.size();
            // The cut must not split a character.
            if ((static_cast<unsigned char>(t[inicio]) & 0xC0) == 0x80) continue;
            if (nucleo::texto::minusculas(std::string_view(t).substr(inicio)) != suf) continue;
            t.resize(inicio);
            while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\n' || t.back() == '\r'))
                t.pop_back();
            otra = true;
            break;
        }
    }
    return t;
}

bool nombre_generico(std::string_view nombre) {
    std::string t = recortado(nombre);
    while (!t.empty() && t.back() == '.') t.pop_back();
    t = nucleo::texto::minusculas(t);
    // An empty name, or one made only of dots, counts as generic.
    if (t.empty()) return true;
    if (t == "apple keyboard") return true;
    for (auto f : kFragmentosGenericos)
        if (contiene(t, f)) return true;
    // One unlisted word is enough to keep a name: "USB Gaming Mouse" is generic, while "Acme USB
    // Mouse" is not.
    for (const auto& w : palabras_blancas(t))
        if (std::find(kPalabrasGenericas.begin(), kPalabrasGenericas.end(), w) == kPalabrasGenericas.end())
            return false;
    return true;
}

std::string texto_util(std::string_view texto) {
    std::string t = recortado(texto);
    std::string l = nucleo::texto::minusculas(t);
    // This placeholder is matched by its beginning because its ending varies; the others must
    // equal the whole text, so "OEM" is dropped but "OEM Board" stays.
    if (l.empty() || empieza(l, "to be filled")) return {};
    for (auto m : kMarcadoresFirmware)
        if (l == m) return {};
    return t;
}

bool letra_y_digitos(std::string_view texto, char letra, std::size_t n) {
    if (texto.empty() || texto[0] != letra) return false;
    if (texto.size() < 1 + n) return false;
    for (std::size_t i = 1; i <= n; ++i)
        if (!es_digito(texto[i])) return false;
    // Exactly n digits must follow the letter, though other text may come after them: with 'C' and
    // 2, "C16-18" passes and "C160" does not.
    return texto.size() == 1 + n || !es_digito(texto[1 + n]);
}

std::string con_marca(std::string_view lista) {
    std::vector<std::string> kept;
    for (const auto& pieza : partir(lista, " + ")) {
        std::string p = recortado(pieza);
        std::string l = nucleo::texto::minusculas(p);
        std::string_view marca;
        if (contiene(l, "airpods")) {
            // The character after the dash must be a letter or digit, so a bare "WH-" gets no
            // maker; the length check protects l[3].
            marca = "Apple";
        } else if ((empieza(l, "wh-") || empieza(l, "wf-")) && l.size() > 3 && es_alnum_ascii(l[3])) {
            marca = "Sony";
        } else if (l.size() >= 6) {
            for (const auto& f : kFamilias)
                if (empieza(l, f.prefijo)) {
                    marca = f.marca;
                    break;
                }
        }
        std::string r = p;
        // The maker is not added twice when the name already mentions it.
        if (!marca.empty() && !contiene(l, nucleo::texto::minusculas(marca))) r = std::string(marca) + " " + p;
        if (r.empty()) continue;
        // Repeats are looked for after the maker is added, so "AirPods + Apple AirPods" becomes a
        // single "Apple AirPods".
        bool repetido = std::any_of(kept.begin(), kept.end(),
                                    [&](const std::string& k) { return nucleo::texto::iguales_sin_mayusculas_ascii(k, r); });
        if (repetido || kept.size() >= 6) continue;
        kept.push_back(std::move(r));
    }
    return unir(kept, " + ");
}

std::vector<std::string> palabras_modelo(std::string_view nombre) {
    std::vector<std::string> r;
    for (auto& w : palabras_blancas(nombre)) {
        if (nucleo::texto::iguales_sin_mayusculas_ascii(w, "NVMe")) continue;
        std::string u = mayusculas_ascii(w);
        std::size_t fin = u.size();
        while (fin > 0 && u[fin - 1] == 'B') --fin;
        while (fin > 0 && (u[fin - 1] == 'G' || u[fin - 1] == 'T')) --fin;
        // Capacities are dropped: "1TB" loses B and then T, leaving only the digit 1. A plain
        // "980" has no unit to strip and stays, as does "GB", which has no number.
        if (fin < u.size() && fin > 0 &&
            std::all_of(u.begin(), u.begin() + static_cast<std::ptrdiff_t>(fin),
                        [](char c) { return es_digito(c) || c == '.'; }))
            continue;
        // Words with any byte outside printable ASCII are left out whole.
        if (!std::all_of(w.begin(), w.end(), [](char c) {
                auto b = static_cast<unsigned char>(c);
                return b >= 33 && b <= 126;
            }))
            continue;
        r.push_back(std::move(w));
    }
    return r;
}

std::optional<std::uint32_t> latencia_cl(std::string_view numero_de_parte) {
    std::string u = mayusculas_ascii(numero_de_parte);
    // Starting at 1 guarantees a preceding character to inspect; a C that opens the text is never
    // considered.
    for (std::size_t i = 1; i < u.size(); ++i) {
        if (u[i] != 'C') continue;
        char antes = u[i - 1];
        if (!es_digito(antes) && antes != 'H' && antes != 'L') continue;
        std::size_t fin = i + 1;
        while (fin < u.size() && es_digito(u[fin])) ++fin;
        // Exactly two digits are required, so "6000C36" gives 36 while "C3600" inside a longer
        // code is passed over.
        if (fin - (i + 1) != 2) continue;
        std::uint32_t v = static_cast<std::uint32_t>((u[i + 1] - '0') * 10 + (u[i + 2] - '0'));
        // The first value from 9 to 60 wins; one outside that range does not end the search.
        if (v >= 9 && v <= 60) return v;
    }
    return std::nullopt;
}

std::vector<Json> lista_de(const Json& objeto, std::string_view clave) {
    if (!objeto.is_object()) return {};
    auto it = objeto.find(clave);
    if (it == objeto.end() || it->is_null()) return {};
    if (it->is_array()) return std::vector<Json>(it->begin(), it->end());
    // A lone value becomes a list of one, so callers can loop the same way whether the source gave
    // one item or several.
    return {*it};
}

}  // namespace hw
