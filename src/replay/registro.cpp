/*
 * Keeps the log both in memory and in a file. `registrar` cleans a text, drops quick repeats, adds
 * the line to memory and then to the file, which is rewritten from memory once enough lines have
 * been appended. Until `instalar_ruta_registro` has given a path, lines stay in memory only. The
 * path and the lines have separate locks that are not held together, so there is no lock order to
 * respect.
 */
#include "replay/registro.hpp"

#include <fstream>
#include <system_error>

#include <re2/re2.h>

#include "nucleo/contexto.hpp"
#include "nucleo/datos.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"

namespace replay {

namespace {

constexpr std::size_t kMaxCaracteres = 600;
constexpr auto kRepeticion = std::chrono::seconds(30);
constexpr std::uint64_t kAntesDeReescribir = 400;

bool blanco(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string una_linea(std::string_view t) {
    std::string r;
    std::size_t i = 0;
    while (i < t.size()) {
        while (i < t.size() && blanco(t[i])) ++i;
        std::size_t j = i;
        while (j < t.size() && !blanco(t[j])) ++j;
        if (j > i) {
            if (!r.empty()) r += ' ';
            r.append(t.substr(i, j - i));
        }
        i = j;
    }
    return r;
}

// Users paste the log into bug reports: a stream key, or a stream address that carries one, never
// reaches it.
void ocultar_claves(std::string& t) {
    static const RE2 kDireccion(R"((?i)(rtmps?://[^/\s]+)/[^\s"']*)");
    static const RE2 kTwitch(R"(\blive_[0-9]+_[A-Za-z0-9]+)");
    static const RE2 kKick(R"(\bsk_[A-Za-z0-9_\-]{8,})");
    // Four or five groups of four lowercase letters or digits joined by hyphens; three groups are
    // left as they are.
    static const RE2 kYoutube(R"(\b[a-z0-9]{4}(?:-[a-z0-9]{4}){3,4}\b)");
    RE2::GlobalReplace(&t, kDireccion, R"(\1/***)");
    RE2::GlobalReplace(&t, kTwitch, "***");
    RE2::GlobalReplace(&t, kKick, "***");
    RE2::GlobalReplace(&t, kYoutube, "***");
}

std::string cortar(std::string t) {
    std::size_t caracteres = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // UTF-8 continuation bytes are not counted, so the cut falls at the start of a character
        // and never inside one. This relies on `limpiar_linea` having replaced invalid bytes
        // first.
        if ((static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) continue;
        // A text of exactly 600 characters passes whole; with more, an ellipsis takes the place of
        // the 601st and the rest.
        if (caracteres == kMaxCaracteres) return t.substr(0, i) + "\u2026";
        ++caracteres;
    }
    return t;
}

}  // namespace

// Kept in the calling thread's application: see registro.hpp.
Registro& registro() { return nucleo::contexto().pieza<Registro>(); }

std::string limpiar_linea(std::string_view texto) {
    std::string t = una_linea(nucleo::utf8::con_sustitucion(texto));
    auto e = plataforma::entorno();
    // A very short home such as "/" would match inside nearly every path, so values under four
    // bytes are ignored.
    for (const char* v : {"USERPROFILE", "HOME"})
        if (auto casa = e->variable(v); casa && casa->size() >= 4) t = nucleo::texto::reemplazar_todo(t, *casa, "%USERPROFILE%");
    // Keys are hidden before the cut: a key cut short at the limit might no longer match its
    // pattern and would stay visible.
    ocultar_claves(t);
    return cortar(std::move(t));
}

void registrar(std::string_view texto) {
    const std::string sello = nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%Y-%m-%d %H:%M:%S");
    auto& r = registro();
    std::optional<fs::path> ruta;
    {
        auto g = r.ruta.bloquear();
        if (!g.envenenado()) ruta = *g;
    }
    // Held until the end, file writing included, so that the file gets its lines in the same order
    // as the memory.
    auto g = r.estado.bloquear();
    if (g.envenenado()) return;
    std::string t = limpiar_linea(texto);
    if (t.empty()) return;
    const auto ahora = nucleo::reloj::monotono();
    // Only the last kept text is compared, so A, B, A in one second are all kept. A dropped repeat
    // does not renew the time: a text sent every 10 s is kept at 0, 30 and 60 s.
    if (g->ultimo == t && ahora - g->ultimo_en < kRepeticion) return;
    g->ultimo = t;
    g->ultimo_en = ahora;
    std::string linea = sello + " " + t;
    g->lineas.push_back(linea);
    while (g->lineas.size() > kLineasRegistro) g->lineas.pop_front();
    ++g->escritas;
    if (!ruta) return;
    if (g->escritas <= kAntesDeReescribir) {
        std::ofstream f(*ruta, std::ios::app | std::ios::binary);
        if (f) f << linea << '\n';
        return;
    }
    std::string todo;
    for (const auto& l : g->lineas) todo += l + '\n';
    // The 401st line triggers the rewrite, which leaves 200 lines in the file and the counter at
    // 200, so the next comes 201 lines later. If the write fails the counter stays high, and the
    // next kept line tries again with the whole memory.
    if (nucleo::escribir_atomico(*ruta, todo)) g->escritas = g->lineas.size();
}

std::deque<std::string> ultimas_lineas(std::string_view texto) {
    std::deque<std::string> r;
    std::size_t i = 0;
    while (i < texto.size()) {
        std::size_t fin = texto.find('\n', i);
        std::string_view l = texto.substr(i, fin == std::string_view::npos ? std::string_view::npos : fin - i);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        if (!nucleo::texto::recortar(l).empty()) {
            r.emplace_back(l);
            if (r.size() > kLineasRegistro) r.pop_front();
        }
        // A last line without "\n" has already been taken above.
        if (fin == std::string_view::npos) break;
        i = fin + 1;
    }
    return r;
}

bool instalar_ruta_registro(const fs::path& ruta) {
    auto& r = registro();
    {
        auto g = r.ruta.bloquear();
        // A path already installed stays as it is, and its file is not read a second time.
        if (g.envenenado() || *g) return false;
        *g = ruta;
    }
    std::ifstream f(ruta, std::ios::binary);
    // A file that does not exist yet still counts as installed; the first line written creates it.
    if (!f) return true;
    std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (f.bad()) return true;
    auto lineas = ultimas_lineas(texto);
    // An earlier version may have written what this one hides.
    for (auto& l : lineas) ocultar_claves(l);
    auto g = r.estado.bloquear();
    if (g.envenenado()) return true;
    g->escritas = lineas.size();
    g->lineas = std::move(lineas);
    return true;
}

std::string texto_registro() {
    auto g = registro().estado.bloquear();
    if (g.envenenado()) return {};
    std::string r;
    for (const auto& l : g->lineas) r += l + '\n';
    return r;
}

void borrar_registro() {
    auto& r = registro();
    {
        auto g = r.estado.bloquear();
        if (!g.envenenado()) {
            g->lineas.clear();
            // With the last text forgotten, the same text can be logged again straight after the
            // clearing.
            g->ultimo.reset();
            g->escritas = 0;
        }
    }
    std::optional<fs::path> ruta;
    {
        auto g = r.ruta.bloquear();
        if (!g.envenenado()) ruta = *g;
    }
    std::error_code ec;
    // The path stays installed, so the next line starts a new file. The `ec` form reports a
    // failure without throwing.
    if (ruta) fs::remove(*ruta, ec);
}

}  // namespace replay
