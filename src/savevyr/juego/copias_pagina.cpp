#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>

#include <fmt/core.h>

#include "biblioteca/biblioteca.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/archivos.hpp"
#include "savevyr/ajustes.hpp"
#include "savevyr/carpetas.hpp"
#include "savevyr/fijadas.hpp"
#include "savevyr/grandes.hpp"
#include "savevyr/huecos.hpp"
#include "savevyr/juego/juego.hpp"
#include "savevyr/juego/respaldar.hpp"

namespace savevyr {

namespace {

namespace arch = plataforma::archivos;

constexpr const char* kAnteriores = "Anteriores";
constexpr const char* kFormatoBorrado = "%Y-%m-%d %H-%M-%S";
constexpr std::int64_t kVidaAnteriores = 2'678'400;  // 31 days

// Runs on the main thread: long enough for a view's moment, short enough not to freeze the window.
constexpr std::chrono::milliseconds kEsperaOtraOperacion{500};

std::string texto_ocupado() {
    return idioma::traducir("Hay otra operación con las copias en marcha: prueba de nuevo en un momento");
}

// "YYYY-MM-DD HH-MM-SS" as seconds of the same wall clock, or nothing.
std::optional<std::int64_t> segundos_de_fecha(std::string_view t) {
    if (t.size() < 19) return std::nullopt;
    std::tm tm{};
    auto numero = [&](std::size_t desde, std::size_t largo, int& destino) {
        int n = 0;
        for (std::size_t i = desde; i < desde + largo; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            n = n * 10 + (t[i] - '0');
        }
        destino = n;
        return true;
    };
    if (t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != '-' || t[16] != '-') return std::nullopt;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!numero(0, 4, y) || !numero(5, 2, mo) || !numero(8, 2, d) || !numero(11, 2, h) || !numero(14, 2, mi) ||
        !numero(17, 2, s))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return std::nullopt;
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return static_cast<std::int64_t>(timegm(&tm));
}

// The name as part of a file name: the characters Windows refuses and control characters become
// spaces, blanks trimmed, trailing dots dropped.
std::string nombre_para_archivo(std::string_view nombre) {
    std::u32string t;
    for (char32_t c : nucleo::utf8::a_u32(nombre)) {
        const bool malo = c == U'"' || c == U'*' || c == U'/' || c == U':' || c == U'<' || c == U'>' || c == U'?' ||
                          c == U'\\' || c == U'|' || c < 32 || (c >= 127 && c <= 159);
        t.push_back(malo ? U' ' : c);
    }
    std::string s(nucleo::texto::recortar(nucleo::utf8::a_utf8(t)));
    while (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

}  // namespace

Resultado<void> fijar_copia(VecinosJuego& v, std::string_view id, std::string_view archivo, bool fijar) {
    auto j = juego_de_biblioteca(*v.biblioteca, id);
    if (!j) return j.error();
    const std::string nombre(archivo);
    auto r = savevyr::fijar(*v.estado, *j, nombre, fijar, *v.fijadas_nube);
    if (!r) return r;
    nucleo::emitir("savevyr", Json{{"id", j->id}});
    return nucleo::hecho();
}

Resultado<void> borrar_copia(VecinosJuego& v, std::string_view id, std::string_view archivo) {
    auto j = juego_de_biblioteca(*v.biblioteca, id);
    if (!j) return j.error();
    Estado& e = *v.estado;
    std::string carpeta;
    {
        // A copy being written, restored or moved is not deleted under it. Views and summaries
        // hold the lock for moments: the delete waits those out rather than refuse the user.
        std::unique_lock g(e.candado_copias(), kEsperaOtraOperacion);
        if (!g.owns_lock()) return nucleo::fallo(texto_ocupado());
        const fs::path copias = carpeta_copias_juego(e, *j);
        auto ruta = copia_de_juego(copias, archivo);
        if (!ruta) return ruta.error();
        std::error_code ec;
        if (!fs::remove(*ruta, ec) || ec) return nucleo::fallo(ec ? ec.message() : idioma::traducir("Esa copia ya no existe"));
        carpeta = copias.filename().string();
    }
    v.nube->borrar_en_nube(j->id, carpeta, std::string(archivo));
    // The pin goes with the copy, so the settings never keep a copy that is not there.
    // When the settings cannot be written the pin outlives its copy; pins are only ever honoured
    // for copies that exist, and the user hears that the settings were not saved.
    auto r = e.cambiar_ajustes([&](Ajustes& a) {
        if (auto it = a.fijadas.find(j->id); it != a.fijadas.end()) std::erase(it->second, std::string(archivo));
        std::erase_if(a.fijadas, [](const auto& par) { return par.second.empty(); });
    });
    nucleo::emitir("savevyr", Json{{"id", j->id}});
    return r;
}

Resultado<void> decidir_grande(const std::shared_ptr<VecinosJuego>& v, std::string_view id, std::string_view decision) {
    auto j = juego_de_biblioteca(*v->biblioteca, id);
    if (!j) return j.error();
    v->grandes->quitar(j->id);
    auto anadir_una_vez = [](std::vector<std::string>& lista, const std::string& x) {
        if (std::find(lista.begin(), lista.end(), x) == lista.end()) lista.push_back(x);
    };
    if (decision == "no") {
        if (auto r = v->estado->cambiar_ajustes([&](Ajustes& a) { anadir_una_vez(a.sin_auto, j->id); }); !r) return r;
        nucleo::emitir("savevyr", Json{{"id", j->id}});
    } else if (decision == "copiar") {
        if (auto r = v->estado->cambiar_ajustes([&](Ajustes& a) { anadir_una_vez(a.grandes_si, j->id); }); !r) return r;
        auto trabajo = [v, juego = *j] {
            if (auto r = respaldar_juego(*v, juego, MotivoCopia::al_cerrar, TipoCierre::normal); !r)
                nucleo::diag("savevyr", "copia de {} tras decidir: {}", juego.id, r.mensaje());
        };
        v->trabajos->lanzar("savevyr_grande", std::move(trabajo));
    }
    return nucleo::hecho();
}

namespace huecos {

fs::path nombre_borrado(const fs::path& anteriores, std::string_view fecha, std::uint32_t n, std::string_view nombre) {
    std::string base = fmt::format("Borrado {} - Hueco {}", fecha, n);
    const std::string limpio = nombre_para_archivo(nombre);
    if (!limpio.empty() && limpio != nombre_por_defecto(n)) base += " - " + limpio;
    fs::path p = anteriores / (base + ".zip");
    for (int k = 2; arch::existe(p); ++k) p = anteriores / fmt::format("{} ({}).zip", base, k);
    return p;
}

void podar_anteriores(const fs::path& anteriores, std::int64_t ahora) {
    auto lista = arch::listar(anteriores);
    if (!lista) return;
    for (const auto& ent : *lista) {
        if (!ent.nombre.starts_with("Borrado ")) continue;
        auto cuando = segundos_de_fecha(std::string_view(ent.nombre).substr(8));
        if (!cuando || ahora - *cuando < kVidaAnteriores) continue;
        std::error_code ec;
        fs::remove(anteriores / ent.nombre, ec);
    }
}

Resultado<void> borrar_hueco(VecinosJuego& v, std::string_view id, std::uint32_t n) {
    auto j = juego_de_biblioteca(*v.biblioteca, id);
    if (!j) return j.error();
    Estado& e = *v.estado;
    {
        std::lock_guard g(e.candado_copias());
        const fs::path carpeta = carpeta_huecos(e, *j);
        auto leido = leer_huecos(carpeta);
        if (!leido) return leido.error();
        if (!*leido) return nucleo::fallo(idioma::traducir("Ese hueco no existe"));
        Archivo a = std::move(**leido);
        if (a.activo == n) return nucleo::fallo(idioma::traducir("No se puede borrar el hueco puesto: cambia antes a otro"));
        auto it = std::find_if(a.lista.begin(), a.lista.end(), [&](const Hueco& h) { return h.n == n; });
        if (it == a.lista.end()) return nucleo::fallo(idioma::traducir("Ese hueco no existe"));

        const fs::path anteriores = carpeta / kAnteriores;
        const auto ahora = nucleo::reloj::ahora();
        const std::string fecha = nucleo::reloj::hora_local(ahora, kFormatoBorrado);
        const fs::path zip = zip_de_hueco(carpeta, n);
        if (arch::existe(zip)) {
            std::error_code ec;
            fs::create_directories(anteriores, ec);
            if (ec) return nucleo::fallo(ec.message());
            if (auto r = arch::renombrar(zip, nombre_borrado(anteriores, fecha, n, it->nombre)); !r) return r;
        }
        std::erase_if(a.lista, [&](const Hueco& h) { return h.n == n; });
        if (auto w = guardar_huecos(carpeta, a); !w) return w;
        if (auto s = segundos_de_fecha(fecha)) podar_anteriores(anteriores, *s);
        nucleo::emitir("savevyr", Json{{"id", j->id}});
    }
    return nucleo::hecho();
}

}  // namespace huecos
}  // namespace savevyr
