#include "replay/carpeta.hpp"

#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/seguro.hpp"
#include "replay/ajustes.hpp"

namespace replay {

namespace {

bool separador(char c) { return c == '\\' || c == '/'; }

// Windows ignores trailing dots and blanks in a name.
std::string nombre_comparable(std::string_view n) {
    while (!n.empty() && (n.back() == '.' || n.back() == ' ')) n.remove_suffix(1);
    return nucleo::texto::minusculas(nucleo::utf8::con_sustitucion(n));
}

// The next component up to a separator.
std::string_view tomar(std::string_view& s) {
    std::size_t i = 0;
    while (i < s.size() && !separador(s[i])) ++i;
    auto r = s.substr(0, i);
    s.remove_prefix(i);
    return r;
}

bool es_unidad(std::string_view s) {
    return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'));
}

struct Prefijo {
    std::optional<std::string> texto;
    bool absoluto_por_si = false;  // verbatim and device prefixes need no root separator
};

// Takes the prefix off `s`.
Prefijo prefijo(std::string_view& s) {
    auto compartido = [&](std::string_view& r) -> std::string {
        auto servidor = tomar(r);
        if (!r.empty()) r.remove_prefix(1);
        auto recurso = tomar(r);
        return "//" + nombre_comparable(servidor) + "/" + nombre_comparable(recurso);
    };
    if (s.size() >= 4 && separador(s[0]) && separador(s[1]) && (s[2] == '?' || s[2] == '.') && separador(s[3])) {
        const bool verbatim = s[2] == '?';
        s.remove_prefix(4);
        if (verbatim && s.size() >= 4 && nucleo::texto::minusculas_ascii(s.substr(0, 3)) == "unc" && separador(s[3])) {
            s.remove_prefix(4);
            return {compartido(s), true};
        }
        if (verbatim && es_unidad(s) && (s.size() == 2 || separador(s[2]))) {
            std::string u = nucleo::texto::minusculas_ascii(s.substr(0, 2));
            s.remove_prefix(2);
            return {u, true};
        }
        return {nombre_comparable(tomar(s)), true};
    }
    if (s.size() >= 3 && separador(s[0]) && separador(s[1]) && !separador(s[2])) {
        s.remove_prefix(2);
        return {compartido(s), false};
    }
    if (es_unidad(s)) {
        std::string u = nucleo::texto::minusculas_ascii(s.substr(0, 2));
        s.remove_prefix(2);
        return {u, false};
    }
    return {};
}

struct Forma {
    std::vector<std::string> partes;
    bool absoluta = false;
};

std::optional<Forma> forma(std::string_view s) {
    Forma f;
    const bool barra_inicial = !s.empty() && s.front() == '/';
    auto p = prefijo(s);
    if (p.texto) f.partes.push_back(*p.texto);
    bool raiz = false;
    if (!s.empty() && separador(s.front())) {
        raiz = true;
        f.partes.push_back("/");
    }
    // The host's own form: a leading "/" is its root. A leading "\" alone is relative to the
    // current drive, as Windows has it.
    f.absoluta = p.absoluto_por_si || (p.texto && raiz) || (!p.texto && barra_inicial);
    while (!s.empty()) {
        while (!s.empty() && separador(s.front())) s.remove_prefix(1);
        if (s.empty()) break;
        auto n = tomar(s);
        if (n == ".") continue;
        if (n == "..") return std::nullopt;
        f.partes.push_back(nombre_comparable(n));
    }
    return f;
}

bool empieza_por(const std::vector<std::string>& ruta, const std::vector<std::string>& raiz) {
    if (raiz.size() > ruta.size()) return false;
    for (std::size_t i = 0; i < raiz.size(); ++i)
        if (ruta[i] != raiz[i]) return false;
    return true;
}

bool especial(const std::string& c) {
    return c == "/" || c == ":" || (!c.empty() && c.back() == ':') || c.rfind("//", 0) == 0;
}

}  // namespace

std::optional<std::vector<std::string>> partes_de_ruta(std::string_view ruta) {
    auto f = forma(ruta);
    if (!f) return std::nullopt;
    return f->partes;
}

std::vector<std::string> carpetas_de_entorno(const std::vector<std::string>& nombres) {
    std::vector<std::string> r;
    auto e = plataforma::entorno();
    for (const auto& n : nombres)
        if (auto v = e->variable(n)) r.push_back(*v);
    return r;
}

bool carpeta_permitida(std::string_view ruta) {
    return ruta.find('\0') == std::string_view::npos && fs::path(std::string(ruta)).is_absolute() && regla_carpeta(ruta);
}

bool regla_carpeta(std::string_view ruta) {
    std::vector<std::string> raices =
        carpetas_de_entorno({"SystemRoot", "WINDIR", "ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "ProgramData"});
    for (auto& s : plataforma::seguro::carpetas_del_sistema()) raices.push_back(std::move(s));
    // The profile as the platform knows it: USERPROFILE where it is set, the home folder otherwise.
    std::optional<std::string> perfil = plataforma::entorno()->variable("USERPROFILE");
    if (!perfil)
        if (auto casa = plataforma::entorno()->carpeta(plataforma::Carpeta::perfil); casa && !casa->empty())
            perfil = casa->string();
    if (perfil)
        for (const char* d : {".ssh", ".config", ".local", ".steam", ".var", "AppData"})
            raices.push_back(*perfil + (perfil->empty() || separador(perfil->back()) ? "" : "/") + d);
    // Folders where a file starts a program, wherever the session keeps them, and folders another
    // account can write into.
    for (const auto& c : plataforma::seguro::carpetas_que_ejecutan()) raices.push_back(c.string());
    std::vector<std::string> compartidas;
    for (const auto& c : plataforma::seguro::carpetas_compartidas()) compartidas.push_back(c.string());

    auto f = forma(ruta);
    if (!f || !f->absoluta) return false;
    const auto& partes = f->partes;
    std::size_t i = 0;
    while (i < partes.size() && especial(partes[i])) ++i;
    if (i == partes.size()) return false;

    if (perfil) {
        if (auto fp = forma(*perfil); fp && fp->partes.size() >= partes.size() && empieza_por(fp->partes, partes))
            return false;
    }
    for (const auto& r : raices) {
        auto fr = forma(r);
        if (!fr || fr->partes.empty()) continue;
        if (empieza_por(partes, fr->partes)) return false;
    }
    // A profile kept under a shared folder (a live session's) is still the user's own.
    bool en_el_perfil = false;
    if (perfil)
        if (auto fp = forma(*perfil); fp && !fp->partes.empty() && empieza_por(partes, fp->partes)) en_el_perfil = true;
    for (const auto& r : compartidas) {
        auto fr = forma(r);
        if (!fr || fr->partes.empty() || en_el_perfil) continue;
        if (empieza_por(partes, fr->partes)) return false;
    }
    return true;
}

fs::path carpeta_grabaciones(const Ajustes& a) {
    if (a.carpeta && !nucleo::texto::recortar(*a.carpeta).empty() && carpeta_permitida(*a.carpeta))
        return fs::path(*a.carpeta);
    auto e = plataforma::entorno();
    if (auto v = e->carpeta(plataforma::Carpeta::videos); v && !v->empty()) return *v / "Replayvyr";
    if (auto t = e->carpeta(plataforma::Carpeta::temporal); t && !t->empty()) return *t / "Replayvyr";
    std::error_code ec;
    return fs::temp_directory_path(ec) / "Replayvyr";
}

namespace {

bool es_reservado(std::u32string_view raiz) {
    std::string r;
    for (char32_t c : raiz) {
        if (c >= 0x80) return false;
        r.push_back(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
    }
    if (r == "CON" || r == "PRN" || r == "AUX" || r == "NUL") return true;
    return r.size() == 4 && (r.starts_with("COM") || r.starts_with("LPT")) && r[3] >= '1' && r[3] <= '9';
}

void recortar(std::u32string& t) {
    std::size_t a = 0, b = t.size();
    while (a < b && nucleo::utf8::es_espacio(t[a])) ++a;
    while (b > a && nucleo::utf8::es_espacio(t[b - 1])) --b;
    t = t.substr(a, b - a);
}

}  // namespace

std::string limpiar_nombre(std::string_view nombre) {
    std::u32string t = nucleo::utf8::a_u32(nombre);
    for (auto& c : t) {
        const bool prohibido = c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' || c == '|' ||
                               c == '?' || c == '*';
        if (prohibido || c < 0x20 || (c >= 0x7F && c <= 0x9F)) c = ' ';
    }
    // Until neither is left at the end: "Ys. ." would otherwise keep a last dot.
    recortar(t);
    while (!t.empty() && (t.back() == '.' || nucleo::utf8::es_espacio(t.back()))) t.pop_back();
    // A cut that ends on a blank or a dot would give a name Windows shortens behind our back; the
    // mark after a reserved name counts within the 80 characters.
    for (;;) {
        if (t.size() > 80) {
            t.resize(80);
            while (!t.empty() && (t.back() == '.' || nucleo::utf8::es_espacio(t.back()))) t.pop_back();
        }
        const auto punto = t.find('.');
        if (!es_reservado(std::u32string_view(t).substr(0, punto))) break;
        t.insert(punto == std::u32string::npos ? t.size() : punto, U"_");
    }
    // Only now: the cut can leave nothing of a name that had something ("." and 79 blanks).
    if (t.empty()) return "Juego";
    return nucleo::utf8::a_utf8(t);
}

std::string nombre_con_fecha(std::string_view seguro, std::string_view fecha) {
    constexpr std::size_t kMaximo = 255 - std::string_view(" (9999)").size() - std::string_view(".marcas").size();
    const std::size_t cabe = kMaximo > fecha.size() + 1 ? kMaximo - fecha.size() - 1 : 0;
    std::string n(seguro.substr(0, std::min(cabe, seguro.size())));
    // Back to the start of the character the cut fell in.
    if (n.size() < seguro.size())
        while (!n.empty() && (static_cast<unsigned char>(seguro[n.size()]) & 0xC0) == 0x80) n.pop_back();
    while (!n.empty() && (n.back() == ' ' || n.back() == '.')) n.pop_back();
    return n + " " + std::string(fecha);
}

}  // namespace replay
