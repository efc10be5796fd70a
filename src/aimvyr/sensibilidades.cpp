/*
 * Finds the settings files of several games, extracts the mouse sensitivity from each and answers
 * one reading per game. leer_sensibilidades builds a list of Candidato entries, each pairing a
 * path with the rule that understands its format, then reads, filters, sorts and thins them out. A
 * rule is a plain function from decoded text to an optional number, so a missing file, an odd
 * format or an unusable value simply drops that candidate. The rules share small text helpers,
 * several of which return views, so the text must outlive them.
 */
#include "aimvyr/sensibilidades.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <system_error>

#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace aimvyr {

namespace {

using Regla = std::optional<double> (*)(std::string_view);

// ---- text helpers ----

std::vector<std::string_view> lineas(std::string_view t) {
    // Views into t, without the line ends: "a\r\n\nb" gives a, an empty line and b. A final line
    // end adds no empty line, and a \r is removed only when a \n follows it.
    std::vector<std::string_view> r;
    std::size_t i = 0;
    while (i < t.size()) {
        std::size_t fin = t.find('\n', i);
        std::string_view l = t.substr(i, fin == std::string_view::npos ? std::string_view::npos : fin - i);
        if (!l.empty() && l.back() == '\r' && fin != std::string_view::npos) l.remove_suffix(1);
        r.push_back(l);
        if (fin == std::string_view::npos) break;
        i = fin + 1;
    }
    return r;
}

using nucleo::texto::recortar;  // Unicode white space off both ends

bool iguales_ascii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto baja = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (baja(a[i]) != baja(b[i])) return false;
    }
    return true;
}

// An optional sign, digits with an optional point and fraction, an optional exponent; the whole text.
std::optional<double> numero(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::size_t i = 0;
    if (s[0] == '+' || s[0] == '-') i = 1;
    std::size_t digitos = 0;
    std::size_t j = i;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j, ++digitos;
    if (j < s.size() && s[j] == '.') {
        ++j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j, ++digitos;
    }
    if (digitos == 0) return std::nullopt;
    if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        std::size_t exp = 0;
        while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k, ++exp;
        // An exponent mark without digits refuses the whole text, so "2e" is not read as 2.
        if (exp == 0) return std::nullopt;
        j = k;
    }
    if (j != s.size()) return std::nullopt;
    // std::from_chars takes a leading minus but not a plus, so a plus is cut off first.
    std::string_view cuerpo = s.substr(s[0] == '+' ? 1 : 0);
    double v = 0;
    auto [p, ec] = std::from_chars(cuerpo.data(), cuerpo.data() + cuerpo.size(), v);
    // from_chars leaves v untouched in this case; "1e999" becomes infinity and "1e-999" zero, and
    // util later refuses both.
    if (ec == std::errc::result_out_of_range) {
        // Past a double's range: the usual reading gives infinity or zero.
        v = cuerpo.find_first_of("eE") != std::string_view::npos && cuerpo[cuerpo.find_first_of("eE") + 1] == '-'
                ? 0.0
                : (cuerpo[0] == '-' ? -HUGE_VAL : HUGE_VAL);
    } else if (ec != std::errc() || p != cuerpo.data() + cuerpo.size()) {
        return std::nullopt;
    }
    return v;
}

// The factor is applied before rounding to three decimals: 12.3456 with factor 1 gives 12.346.
double mil(double v, double factor = 1.0) { return std::round(v * factor * 1000.0) / 1000.0; }

std::string_view digitos_y_puntos(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && ((s[n] >= '0' && s[n] <= '9') || s[n] == '.')) ++n;
    return s.substr(0, n);
}

// ---- the candidates ----

struct Candidato {
    fs::path ruta;
    const char* juego;
    Regla regla;
    Regla vertical = nullptr;
};

std::vector<fs::path> subcarpetas(const fs::path& carpeta) {
    std::vector<fs::path> r;
    std::error_code ec;
    // A missing or unreadable folder leaves ec set and ends the loop at once, so the caller gets
    // an empty list; an error part way keeps what was found so far.
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code e2;
        if (it->is_directory(e2) && !e2) r.push_back(it->path());
    }
    return r;
}

std::optional<double> vertical_r6(std::string_view t) { return valor_r6(t, "MousePitchSensitivity"); }
std::optional<double> vertical_marvel(std::string_view t) { return valor_marvel(t, "MouseVerticalSensitivity"); }

std::string en_minusculas(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

void candidatos_usuario(const CarpetasUsuario& u, std::vector<Candidato>& c) {
    // Two levels are walked because the file sits in a folder within a folder of Config, and
    // neither name is fixed.
    for (const auto& a : subcarpetas(u.local / "VALORANT" / "Saved" / "Config"))
        for (const auto& b : subcarpetas(a)) c.push_back({b / "RiotUserSettings.ini", "valorant", sens_valorant});
    c.push_back({u.local / "Discovery" / "Saved" / "SaveGames" / "EmbarkOptionSaveGame.sav", "thefinals", sens_thefinals});
    for (const auto& a : subcarpetas(u.local / "Marvel" / "Saved" / "Saved" / "Config"))
        c.push_back({a / "MarvelUserSetting.json", "marvelrivals", sens_marvelrivals, vertical_marvel});
    c.push_back({u.local / "FortniteGame" / "Saved" / "Config" / "WindowsClient" / "GameUserSettings.ini", "fortnite",
                 sens_fortnite, sens_fortnite_vertical});
    c.push_back({u.roaming / "Battlestate Games" / "Escape from Tarkov" / "Settings" / "Control.ini", "tarkov", sens_tarkov});
    for (const auto& s : carpetas_usuario(u.perfil / "Saved Games", u.juegos_guardados)) {
        c.push_back({s / "Respawn" / "Apex" / "local" / "settings.cfg", "apex", sens_apex});
        c.push_back({s / "Respawn" / "Apex" / "profile" / "profile.cfg", "apex", sens_apex});
    }
    auto documentos = carpetas_usuario(u.perfil / "Documents", u.documentos);
    // May name a folder already in the list; repeated readings are dropped later, as only one per
    // game is kept.
    documentos.push_back(u.perfil / "OneDrive" / "Documents");
    for (const auto& d : documentos)
        for (const auto& a : subcarpetas(d / "My Games" / "Rainbow Six - Siege"))
            c.push_back({a / "GameSettings.ini", "r6", sens_r6, vertical_r6});
    for (const auto& d : documentos)
        for (const auto& a : subcarpetas(d)) {
            const std::string nombre = en_minusculas(a.filename().string());
            if (nombre.size() < 12 || !nombre.starts_with("call of duty")) continue;
            for (auto& f : archivos_cod(a / "players", 3)) c.push_back({std::move(f), "cod", sens_cod});
        }
}

// Unknown times and times before 1970 both give 0, which sorts last.
std::int64_t fecha_de(const fs::path& ruta) {
    std::error_code ec;
    auto t = fs::last_write_time(ruta, ec);
    if (ec) return 0;
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(
                       fs::file_time_type::clock::to_sys(t).time_since_epoch())
                       .count();
    return s < 0 ? 0 : s;
}

// Excludes zero, negatives and infinity, which numero can yield but which are no usable
// sensitivity.
bool util(std::optional<double> v) { return v && *v > 0 && *v < 1000; }

}  // namespace

void to_json(Json& j, const Sensibilidad& s) {
    j = Json::object();
    j["juego"] = s.juego;
    j["sens"] = s.sens;
    if (s.sens_v) j["sens_v"] = *s.sens_v;
    j["fecha"] = s.fecha;
}

std::string decodificar(std::string_view bytes) {
    // The casts matter: where char is signed, byte FF would compare as -1 and the mark would not
    // match.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
        return nucleo::utf8::de_utf16le(bytes.substr(2));
    return nucleo::utf8::con_sustitucion(bytes);
}

std::optional<std::string> leer_texto(const fs::path& ruta) {
    std::ifstream f(ruta, std::ios::binary);
    if (!f) return std::nullopt;
    // One byte past the bound tells a file that is too large without reading it all.
    std::string bytes(kMaxArchivo + 1, '\0');
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Reading fewer bytes than asked sets the fail and end bits on a normal file, so only bad()
    // marks a real error.
    if (f.bad()) return std::nullopt;
    bytes.resize(static_cast<std::size_t>(f.gcount()));
    // A file of 1048575 bytes passes; one of 1048576 or more fills the buffer and is refused.
    if (bytes.size() > kMaxArchivo) return std::nullopt;
    return decodificar(bytes);
}

std::vector<fs::path> archivos_cod(const fs::path& carpeta, int profundidad) {
    std::vector<fs::path> r;
    std::error_code ec;
    for (fs::directory_iterator it(carpeta, ec), fin; !ec && it != fin; it.increment(ec)) {
        std::error_code e2;
        if (it->is_directory(e2) && !e2) {
            // Each level passes one less, and at 0 subfolders are skipped while the files beside
            // them are still taken.
            if (profundidad != 0)
                for (auto& f : archivos_cod(it->path(), profundidad - 1)) r.push_back(std::move(f));
            continue;
        }
        const std::string nombre = en_minusculas(it->path().filename().string());
        if (!nombre.ends_with(".cfg") && !nombre.ends_with(".cst") && !nombre.ends_with(".txt")) continue;
        const auto tam = it->file_size(e2);
        if (!e2 && tam <= kMaxArchivo) r.push_back(it->path());
    }
    return r;
}

std::vector<fs::path> carpetas_usuario(const fs::path& carpeta, const std::optional<fs::path>& conocida) {
    std::vector<fs::path> r{carpeta};
    // Compared name by name, so "a//b" and "a/b" count as one folder; nothing is resolved on disk.
    if (conocida && !std::equal(carpeta.begin(), carpeta.end(), conocida->begin(), conocida->end())) r.push_back(*conocida);
    return r;
}

// ---- the rules ----

std::optional<double> valor_ini(std::string_view texto, std::string_view clave) {
    // Section headers are ignored, and a matching key whose value is no number does not end the
    // search: a later line can still answer.
    for (auto l : lineas(texto)) {
        const auto igual = l.find('=');
        if (igual == std::string_view::npos) continue;
        if (!iguales_ascii(recortar(l.substr(0, igual)), clave)) continue;
        if (auto v = numero(recortar(l.substr(igual + 1)))) return v;
    }
    return std::nullopt;
}

std::optional<double> valor_tras_clave(std::string_view texto, std::string_view clave) {
    for (auto l : lineas(texto)) {
        l = recortar(l);
        if (l.size() < clave.size() || !l.starts_with(clave)) continue;
        std::string_view resto = l.substr(clave.size());
        // The name must end here: for the key mouse_sensitivity, a line with
        // mouse_sensitivity_zoom is passed over. Unlike in valor_ini, the case must match.
        if (resto.empty() || (resto[0] != ' ' && resto[0] != '\t' && resto[0] != '"')) continue;
        resto = recortar(resto);
        while (!resto.empty() && resto.front() == '"') resto.remove_prefix(1);
        while (!resto.empty() && resto.back() == '"') resto.remove_suffix(1);
        if (auto v = numero(recortar(resto))) return v;
    }
    return std::nullopt;
}

std::optional<double> valor_r6(std::string_view texto, std::string_view clave) {
    const auto m = valor_ini(texto, "MouseSensitivityMultiplierUnit");
    const auto v = valor_ini(texto, clave);
    if (!v) return std::nullopt;
    // The value is rescaled to a multiplier of 0.02: a stored 50 with multiplier 0.002 gives 50 x
    // 0.1 = 5. A missing or out-of-range multiplier leaves the value unscaled.
    const double factor = m && *m > 0 && *m < 10 ? *m / 0.02 : 1.0;
    return mil(*v, factor);
}

std::optional<double> valor_marvel(std::string_view texto, std::string_view clave) {
    auto tomar_texto = [](const Json& j, const char* k) -> std::optional<std::string> {
        if (!j.is_object()) return std::nullopt;
        auto it = j.find(k);
        if (it == j.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    // The value lies three JSON texts deep: the root's RemoteUserSetting holds UserControl, a text
    // that parses to an object whose "0" is again a text, and that one holds the key. A layer that
    // is missing or of another type gives nothing.
    auto raiz = nucleo::json::analizar(texto);
    if (!raiz || !raiz->is_object()) return std::nullopt;
    auto ajustes = raiz->find("RemoteUserSetting");
    if (ajustes == raiz->end()) return std::nullopt;
    auto control = tomar_texto(*ajustes, "UserControl");
    if (!control) return std::nullopt;
    auto uno = nucleo::json::analizar(*control);
    if (!uno) return std::nullopt;
    auto cero = tomar_texto(*uno, "0");
    if (!cero) return std::nullopt;
    auto dos = nucleo::json::analizar(*cero);
    if (!dos || !dos->is_object()) return std::nullopt;
    auto v = dos->find(std::string(clave));
    if (v == dos->end() || !v->is_number()) return std::nullopt;
    return mil(v->get<double>());
}

std::optional<double> sens_cs2(std::string_view texto) {
    for (auto l : lineas(texto)) {
        std::vector<std::string_view> piezas;
        std::size_t i = 0;
        while (true) {
            const auto q = l.find('"', i);
            piezas.push_back(l.substr(i, q == std::string_view::npos ? std::string_view::npos : q - i));
            if (q == std::string_view::npos) break;
            i = q + 1;
        }
        // Splitting at the quotes turns "sensitivity" "1.25" into an empty piece, sensitivity, a
        // space, 1.25 and an empty piece. Odd positions are the quoted texts, so 1 is the key and
        // 3 the value.
        if (piezas.size() < 4) continue;
        if (!iguales_ascii(recortar(piezas[1]), "sensitivity")) continue;
        // The first matching key decides, even when its value is no number.
        return numero(recortar(piezas[3]));
    }
    return std::nullopt;
}

std::optional<double> sens_rust(std::string_view t) { return valor_tras_clave(t, "input.sensitivity"); }
std::optional<double> sens_apex(std::string_view t) { return valor_tras_clave(t, "mouse_sensitivity"); }
std::optional<double> sens_valorant(std::string_view t) {
    return valor_ini(t, "EAresFloatSettingName::MouseSensitivity");
}
std::optional<double> sens_marvelrivals(std::string_view t) { return valor_marvel(t, "MouseHorizontalSensitivity"); }
std::optional<double> sens_r6(std::string_view t) { return valor_r6(t, "MouseYawSensitivity"); }

namespace {
std::optional<double> fortnite(std::string_view t, std::initializer_list<std::string_view> claves) {
    // The order of the keys is the priority, wherever they stand in the file. Values up to 1 are
    // taken as fractions and become percent with three decimals, so 0.064 gives 6.4; larger ones
    // are returned as they are.
    for (auto k : claves)
        if (auto v = valor_ini(t, k)) return *v <= 1.0 ? std::round(*v * 100000.0) / 1000.0 : *v;
    return std::nullopt;
}
}  // namespace

std::optional<double> sens_fortnite(std::string_view t) {
    return fortnite(t, {"MouseXSensitivity", "MouseX", "MouseSensitivity"});
}
std::optional<double> sens_fortnite_vertical(std::string_view t) { return fortnite(t, {"MouseYSensitivity", "MouseY"}); }

std::optional<double> sens_thefinals(std::string_view t) {
    // The length 41 is given by hand so that the view keeps the final zero byte, at which a plain
    // literal would stop; with it, a longer name that begins the same is not matched.
    static constexpr std::string_view kNombre{"GameplayOption.Controls.MouseSensitivity\0", 41};
    const auto p = t.find(kNombre);
    if (p == std::string_view::npos) return std::nullopt;
    const std::string_view resto = t.substr(p + kNombre.size());
    std::size_t d = 0;
    while (d < resto.size() && !(resto[d] >= '0' && resto[d] <= '9')) ++d;
    // At most eight bytes may lie between the name and the first digit; a digit further on is not
    // taken as the value.
    if (d >= resto.size() || d > 8) return std::nullopt;
    return numero(digitos_y_puntos(resto.substr(d)));
}

std::optional<double> sens_tarkov(std::string_view t) {
    const auto p = t.find("mouseSensitivity");
    if (p == std::string_view::npos) return std::nullopt;
    // After the 16 characters of the name, a remainder of ": 0.35, loses its quote, colon and
    // space and reads as 0.35, stopping at the comma. Only the first occurrence is tried.
    std::string_view resto = t.substr(p + 16);
    while (!resto.empty() && (resto[0] == '"' || resto[0] == ' ' || resto[0] == ':' || resto[0] == '=')) resto.remove_prefix(1);
    return numero(digitos_y_puntos(resto));
}

std::optional<double> sens_cod(std::string_view texto) {
    for (auto l : lineas(texto)) {
        l = recortar(l);
        if (l.size() >= 5 && l.starts_with("seta ")) l.remove_prefix(5);
        while (!l.empty() && (l[0] == ' ' || l[0] == '\t' || l[0] == '\r' || l[0] == '\n')) l.remove_prefix(1);
        l = recortar(l);
        constexpr std::string_view kClave = "MouseSensitivity";
        if (!l.starts_with(kClave) || l.size() == kClave.size()) continue;
        const char sig = l[kClave.size()];
        // One of these has to close the name, so a longer key that begins the same is passed over.
        // What stands between the name and the quotes is ignored: MouseSensitivity:0.0 = "5.5"
        // gives 5.5.
        if (sig != ':' && sig != '@' && sig != '=' && sig != ' ' && sig != '\t') continue;
        std::string_view resto = l.substr(kClave.size());
        const auto a = resto.find('"');
        if (a == std::string_view::npos) continue;
        const auto b = resto.find('"', a + 1);
        const std::string_view pieza = resto.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1);
        if (auto v = numero(recortar(pieza))) return v;
    }
    return std::nullopt;
}

// ---- the scan ----

std::vector<Sensibilidad> leer_sensibilidades(const Lugares& l) {
    std::vector<Candidato> c;
    if (l.steam)
        for (const auto& cuenta : subcarpetas(*l.steam / "userdata"))
            c.push_back({cuenta / "730" / "local" / "cfg" / "cs2_user_convars_0_slot0.vcfg", "cs2", sens_cs2});
    if (l.rust) c.push_back({*l.rust / "cfg" / "client.cfg", "rust", sens_rust});
    for (const auto& u : l.usuarios) candidatos_usuario(u, c);

    std::vector<Sensibilidad> lecturas;
    for (const auto& cand : c) {
        auto texto = leer_texto(cand.ruta);
        if (!texto) continue;
        auto v = cand.regla(*texto);
        // An unusable reading is dropped before the sort, so it cannot hide an older file of the
        // same game that does hold a value.
        if (!util(v)) continue;
        Sensibilidad s{cand.juego, *v, std::nullopt, fecha_de(cand.ruta)};
        if (cand.vertical)
            if (auto vv = cand.vertical(*texto); util(vv) && *vv != *v) s.sens_v = *vv;
        lecturas.push_back(std::move(s));
    }
    // Newest first, with ties kept in candidate order; the loop below then keeps the first reading
    // of each game, so a cs2 file dated 200 beats one dated 100.
    std::stable_sort(lecturas.begin(), lecturas.end(), [](const auto& a, const auto& b) { return a.fecha > b.fecha; });
    std::vector<Sensibilidad> r;
    for (auto& s : lecturas)
        if (std::none_of(r.begin(), r.end(), [&](const auto& k) { return k.juego == s.juego; })) r.push_back(std::move(s));
    return r;
}

}  // namespace aimvyr
