/*
 * Turns the capture tool's output into per-process counters. leer_csv cuts the stream into lines,
 * LectorCsv learns the columns from a header and reads each later row by position, and
 * agregar_frame adds the frame under the table's lock. A process seen for the first time is looked
 * up through Entorno, which gives its path and its menu limits; toca_pantalla decides when its
 * display is looked up too. The remaining functions serve those lookups by reading two games'
 * settings files and matching windows to monitors.
 */
#include "fps/csv.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "graficos/graficos.hpp"
#include "plataforma/archivos.hpp"
#include "tiendas/steam.hpp"
#include "nucleo/texto.hpp"
#include "plataforma/monitores.hpp"
#include "plataforma/procesos.hpp"
#include "plataforma/ventana_activa.hpp"

namespace fps {

namespace {

using nucleo::texto::iguales_sin_mayusculas_ascii;
using nucleo::texto::minusculas_ascii;
using nucleo::texto::recortar;

// A decimal number with an optional leading "+"; infinities and NaN are no frame time.
std::optional<double> leer_decimal(std::string_view s) {
    s = recortar(s);
    // from_chars takes no leading "+", so it is dropped here. The check on fin below refuses
    // trailing text: "16.6" is read, "16.6ms" is not.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    double v = 0;
    auto [fin, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ec != std::errc{} || fin != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// At most `limite` pieces, each ending at its separator: the columns past the last one read are
// never split.
void partir_en(std::string_view linea, char separador, std::vector<std::string_view>& piezas,
               std::size_t limite = std::numeric_limits<std::size_t>::max()) {
    // The pieces are views into linea and last no longer than it does. "a,b,c" with a limit of 2
    // gives "a" and "b"; an empty line gives one empty piece.
    piezas.clear();
    std::size_t desde = 0;
    while (piezas.size() < limite) {
        auto pos = linea.find(separador, desde);
        piezas.push_back(linea.substr(desde, pos == std::string_view::npos ? std::string_view::npos : pos - desde));
        if (pos == std::string_view::npos) break;
        desde = pos + 1;
    }
}

std::vector<std::string_view> partir(std::string_view linea, char separador) {
    std::vector<std::string_view> piezas;
    partir_en(linea, separador, piezas);
    return piezas;
}

std::string_view sin_fin_de_linea(std::string_view l) {
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.remove_suffix(1);
    return l;
}

// Calls `cada` with every line of a text; stops when it answers true.
template <class F>
void por_lineas(std::string_view texto, F&& cada) {
    while (!texto.empty()) {
        auto pos = texto.find('\n');
        auto linea = texto.substr(0, pos);
        // A text that ends in a newline yields no extra empty line, and a last line without one is
        // still handed over.
        texto = pos == std::string_view::npos ? std::string_view{} : texto.substr(pos + 1);
        if (cada(sin_fin_de_linea(linea))) return;
    }
}

bool generado(std::string_view tipo) {
    // A row with no frame type counts as an ordinary frame, as do the three names below; any other
    // name marks a generated one.
    if (tipo.empty()) return false;
    for (std::string_view no : {"application", "notset", "repeated"})
        if (iguales_sin_mayusculas_ascii(tipo, no)) return false;
    return true;
}

std::optional<std::string_view> campo(const std::vector<std::string_view>& campos, std::optional<std::size_t> columna) {
    // Nothing means that the header lacks the column or the row is too short; a field that is
    // there but blank comes back as an empty view.
    if (!columna || *columna >= campos.size()) return std::nullopt;
    return recortar(campos[*columna]);
}

}  // namespace

bool toca_pantalla(const Estadisticas& e) {
    // The reader asks before it adds the row, so the check falls when 1, 2001 or 4001 frames are
    // already counted. ultima_revision prevents a second lookup if the count has not moved since
    // the last one.
    if (e.frames % 2000 == 1 && e.frames != e.ultima_revision) return true;
    if (e.pantalla || !(e.total_ms > 5000.0)) return false;
    // A total of 6010 ms leaves 10 and asks for the display; 6500 ms leaves 500 and does not.
    return std::fmod(e.total_ms, 3000.0) < 20;
}

void LectorCsv::linea(std::string_view texto) {
    // Until a header has been read, each line is tried as one and dropped if it names no process
    // id column. Afterwards only a line starting with "Application," is tried, and the old columns
    // stay if it lacks that name.
    if (!columnas_.leidas || (texto.size() > 11 && texto.starts_with("Application,"))) {
        const std::string bajo = minusculas_ascii(texto);
        if (bajo.find("processid") != std::string::npos) {
            // The columns are found once per header, not looked up by name on every row; a name
            // given twice takes its last place.
            columnas_ = Columnas{};
            columnas_.leidas = true;
            const auto nombres = partir(bajo, ',');
            for (std::size_t i = 0; i < nombres.size(); ++i) {
                const auto n = recortar(nombres[i]);
                if (n == "application") columnas_.aplicacion = i;
                else if (n == "processid") columnas_.pid = i;
                else if (n == "msbetweenpresents") columnas_.ms = i;
                else if (n == "msbetweenappstart") columnas_.ms_inicio = i;
                else if (n == "frametype") columnas_.tipo = i;
                else if (n == "msgpubusy") columnas_.gpu = i;
            }
            // If the furthest wanted column is at index 12, hasta becomes 13 and rows are split no
            // further.
            for (const auto& c : {columnas_.aplicacion, columnas_.pid, columnas_.ms, columnas_.ms_inicio, columnas_.tipo, columnas_.gpu})
                if (c) columnas_.hasta = std::max(columnas_.hasta, *c + 1);
        }
        return;
    }
    auto& campos = campos_;
    partir_en(texto, ',', campos, columnas_.hasta);

    auto pid_texto = campo(campos, columnas_.pid);
    if (!pid_texto) return;
    auto pid = nucleo::texto::leer_u32(*pid_texto);
    if (!pid) return;
    auto ms_texto = campo(campos, columnas_.ms);
    // The second column stands in only when the first is absent from the header or the row. A
    // blank first field is still a field, so it fails as a number below and the row is dropped.
    if (!ms_texto) ms_texto = campo(campos, columnas_.ms_inicio);
    if (!ms_texto) return;
    auto ms = leer_decimal(*ms_texto);
    // A negative time or one past a day is no frame: it would move the total backwards or past
    // what the counters hold.
    if (!ms || *ms < 0 || *ms > kFrameMaximoMs) return;
    const auto tipo = campo(campos, columnas_.tipo);
    const bool es_generado = tipo && generado(*tipo);
    std::optional<double> gpu;
    // An unreadable GPU time leaves gpu empty but does not cost the frame.
    if (auto g = campo(campos, columnas_.gpu)) gpu = leer_decimal(*g);
    const bool emitiendo = entorno_.emitiendo();

    std::lock_guard bloqueo(tabla_.cerrojo);
    auto& e = tabla_.procesos[*pid];
    // An empty name marks a process not identified yet. The lookups are done here so that later
    // rows of a named process skip them.
    if (e.nombre.empty()) {
        e.nombre = std::string(campo(campos, columnas_.aplicacion).value_or(""));
        e.ruta = entorno_.ruta_ejecutable(*pid);
        e.limites_menu = entorno_.limites_menu(e.nombre);
    }
    if (toca_pantalla(e)) {
        // The check is noted even when the lookup finds nothing; in that case the display known
        // before is kept.
        e.ultima_revision = e.frames;
        if (auto p = entorno_.pantalla(*pid)) e.pantalla = std::move(*p);
    }
    agregar_frame(e, *ms, gpu, es_generado, emitiendo);
}

void leer_csv(int descriptor, TablaContadores& tabla, Entorno& entorno) {
    LectorCsv lector(tabla, entorno);
    std::string pendiente;
    char bufer[65536];
    while (true) {
        const long n = plataforma::archivos::leer(descriptor, bufer, sizeof bufer);
        // Zero is the end of the output and a negative count a failed read; both end the loop.
        if (n <= 0) break;
        pendiente.append(bufer, static_cast<std::size_t>(n));
        std::size_t desde = 0;
        for (auto pos = pendiente.find('\n'); pos != std::string::npos; pos = pendiente.find('\n', desde)) {
            // The line is a view into pendiente, so nothing may be erased until the inner loop is
            // done. What follows the last newline stays there and is completed by the next read.
            lector.linea(std::string_view(pendiente).substr(desde, pos + 1 - desde));
            desde = pos + 1;
        }
        pendiente.erase(0, desde);
    }
    // The output can end without a newline, and that last row still counts.
    if (!pendiente.empty()) lector.linea(pendiente);
}

// ---- menu limits -------------------------------------------------------------------------------

std::optional<double> valor_vcfg(std::string_view texto, std::string_view clave) {
    std::optional<double> valor;
    por_lineas(texto, [&](std::string_view linea) {
        auto piezas = partir(linea, '"');
        // Split at the quotes, "fps_max$0" "400" puts the key in piece 1 and the value in piece 3,
        // so at least four pieces are needed. The key is then cut at "$", which leaves fps_max.
        if (piezas.size() <= 3) return false;
        auto nombre = recortar(piezas[1]);
        nombre = nombre.substr(0, nombre.find('$'));
        if (!iguales_sin_mayusculas_ascii(nombre, clave)) return false;
        valor = leer_decimal(piezas[3]);
        // The first line with the key ends the search even when its value is no number.
        return true;
    });
    return valor;
}

std::optional<double> valor_ini(std::string_view texto, std::string_view clave) {
    std::optional<double> valor;
    por_lineas(texto, [&](std::string_view linea) {
        auto igual = linea.find('=');
        if (igual == std::string_view::npos) return false;
        if (!iguales_sin_mayusculas_ascii(recortar(linea.substr(0, igual)), clave)) return false;
        valor = leer_decimal(linea.substr(igual + 1));
        return true;
    });
    return valor;
}

namespace {

std::vector<double> limites_por(std::string_view texto, const std::vector<std::string_view>& claves,
                                std::string_view principal,
                                std::optional<double> (*leer)(std::string_view, std::string_view)) {
    // With a main limit of 400, a menu value of 120 is kept, while 400 or 0 is left out. An absent
    // main limit reads as 0, which excludes no positive value.
    const double tope = leer(texto, principal).value_or(0);
    std::vector<double> limites;
    for (auto clave : claves)
        if (auto v = leer(texto, clave); v && *v > 0 && *v != tope) limites.push_back(*v);
    return limites;
}

}  // namespace

std::vector<double> limites_ini(std::string_view texto, const std::vector<std::string_view>& claves,
                                std::string_view principal) {
    return limites_por(texto, claves, principal, valor_ini);
}

std::vector<fs::path> configs_cs2(const fs::path& steam) {
    std::vector<fs::path> archivos;
    std::error_code ec;
    for (fs::directory_iterator it(steam / "userdata", ec), fin; !ec && it != fin; it.increment(ec)) {
        auto archivo = it->path() / "730" / "local" / "cfg" / "cs2_machine_convars.vcfg";
        if (fs::is_regular_file(archivo, ec)) archivos.push_back(std::move(archivo));
        // An account without the file may leave an error in ec, which would end the loop before
        // the other accounts are seen. A userdata folder that cannot be opened gives an empty
        // list.
        ec.clear();
    }
    return archivos;
}

std::vector<double> limites_de(std::string_view nombre, const std::vector<fs::path>& cs2,
                               const std::optional<fs::path>& marvel) {
    if (iguales_sin_mayusculas_ascii(nombre, "cs2.exe")) {
        auto candidatos = cs2;
        // Sorted on a copy, as the caller's list is const; the front is then the newest file, and
        // only that one is read.
        graficos::mas_recientes_primero(candidatos);
        if (candidatos.empty()) return {};
        auto texto = graficos::leer_texto_bom(candidatos.front());
        if (!texto) return {};
        return limites_por(*texto, {"fps_max_ui"}, "fps_max", valor_vcfg);
    }
    if (iguales_sin_mayusculas_ascii(nombre, "Marvel-Win64-Shipping.exe") && marvel) {
        auto texto = graficos::leer_texto_bom(*marvel / "Config" / "Windows" / "GameUserSettings.ini");
        if (!texto) return {};
        return limites_ini(*texto, {"FrameRateLimitLobby", "FrameRateLimitBackground"}, "FrameRateLimit");
    }
    return {};
}

// ---- the display check -----------------------------------------------------------------------

std::optional<plataforma::VentanaSuperior> buscar_ventana(const std::vector<plataforma::VentanaSuperior>& ventanas,
                                                          std::uint32_t pid) {
    const plataforma::VentanaSuperior* mejor = nullptr;
    // Starting below zero lets a window of area 0 be chosen when there is no larger one. The
    // strict comparison keeps the first of equals.
    std::int64_t mayor = -1;
    for (const auto& v : ventanas) {
        if (!v.visible || v.pid != pid || !v.area) continue;
        // Widened before multiplying, so the product is not computed in 32 bits.
        const std::int64_t area = std::int64_t{v.area->ancho} * v.area->alto;
        if (area > mayor) {
            mayor = area;
            mejor = &v;
        }
    }
    if (!mejor) return std::nullopt;
    return *mejor;
}

std::optional<DatosPantalla> pantalla_de(const std::vector<plataforma::VentanaSuperior>& ventanas,
                                         const std::vector<plataforma::Monitor>& monitores, std::uint32_t pid) {
    auto ventana = buscar_ventana(ventanas, pid);
    if (!ventana) return std::nullopt;
    auto monitor = plataforma::monitor_cercano(monitores, *ventana->area);
    // A monitor without a real size would give a resolution such as "0x0", so it counts as no
    // display.
    if (!monitor || monitor->area.ancho <= 0 || monitor->area.alto <= 0) return std::nullopt;
    return DatosPantalla{monitor->codigo, std::to_string(monitor->area.ancho) + "x" + std::to_string(monitor->area.alto),
                         monitor->hz};
}

// ---- the machine's own -----------------------------------------------------------------------

std::string EntornoSistema::ruta_ejecutable(std::uint32_t pid) {
    for (const auto& p : plataforma::procesos()->listar_ejecutables())
        if (p.pid == pid && p.ruta) return graficos::texto_ruta(*p.ruta);
    return {};
}

std::vector<double> EntornoSistema::limites_menu(std::string_view nombre) {
    std::vector<fs::path> cs2;
    // The Steam folder is searched for only when the process is cs2; limites_de ignores the list
    // for other names.
    if (iguales_sin_mayusculas_ascii(nombre, "cs2.exe"))
        if (auto steam = tiendas::steam::carpeta_steam()) cs2 = configs_cs2(*steam);
    auto tasas = limites_de(nombre, cs2, graficos::buscar_configs_locales());
    std::vector<double> tiempos;
    // Rates become frame times: 120 per second gives about 8.33 ms. limites_de returns only
    // positive rates, so there is no division by zero.
    for (double t : tasas) tiempos.push_back(1000.0 / t);
    return tiempos;
}

std::optional<DatosPantalla> EntornoSistema::pantalla(std::uint32_t pid) {
    auto ventanas = plataforma::lista_ventanas()->ventanas();
    if (!ventanas) return std::nullopt;
    return pantalla_de(*ventanas, plataforma::monitores()->lista(), pid);
}

}  // namespace fps
