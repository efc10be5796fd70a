/*
 * Turns a layout and one reading into the coloured lines of the HUD. lineas puts the warnings
 * first and then walks the layout's sections in order: peripherals' batteries, the PC's own
 * battery and the recorder have helpers of their own, and the other kinds go through valores. The
 * helpers collect short pieces of text, which unir joins into one line. The wall clock and the
 * recorder's state are read during the call, so the same layout and reading can give different
 * text a moment later.
 */
#include "hud/lineas.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "idioma/idioma.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"

namespace hud {

namespace {

constexpr const char* kSinValor = "—";
constexpr const char* kRojo = "#ff3b3b";

bool tiene(const std::vector<std::string>& datos, std::string_view clave) {
    return std::find(datos.begin(), datos.end(), clave) != datos.end();
}

std::string unir(const std::vector<std::string>& valores) {
    std::string r;
    for (const auto& v : valores) {
        if (!r.empty()) r += "  ";
        r += v;
    }
    return r;
}

std::string entero_txt(double v) { return std::to_string(redondear(v)); }

// The values of one section kind, in the table's order whatever the order of `datos`.
std::vector<std::string> valores(const Elemento& s, const Datos& d) {
    const auto& l = d.valores;
    const auto& k = s.datos;
    std::vector<std::string> v;
    // Adds a value when its key was asked for and the reading has it; anything else is left out
    // silently. Whole-number fields are widened to double, so the same formatters serve both
    // kinds.
    auto poner = [&](std::string_view clave, const auto& campo, auto forma) {
        if (tiene(k, clave) && campo) v.push_back(forma(static_cast<double>(*campo)));
    };
    auto grados = [](double x) { return entero_txt(x) + " °C"; };
    auto rpm = [](double x) { return entero_txt(x) + " RPM"; };
    auto mhz = [](double x) { return entero_txt(x) + " MHz"; };
    auto porcentaje = [](double x) { return entero_txt(x) + " %"; };
    // Used memory, and the installed amount beside it when asked for and known.
    auto memoria = [&](const std::optional<float>& usada, const std::optional<float>& total) {
        // Either key shows the used amount, and without that amount nothing is shown. With 7.9
        // used and 31.8 installed, "usada" alone gives "7.9 GB" and "total" gives "7.9 / 32 GB".
        if (!(tiene(k, "usada") || tiene(k, "total")) || !usada) return;
        if (tiene(k, "total") && total) v.push_back(con_decimales(*usada, 1) + " / " + entero_txt(*total) + " GB");
        else v.push_back(con_decimales(*usada, 1) + " GB");
    };
    if (s.id == "fps") {
        // Unlike the values that go through `poner`, an unknown frame rate leaves a dash, so it
        // keeps its place before the frame time.
        if (tiene(k, "fps")) v.push_back(l.fps ? entero_txt(*l.fps) : kSinValor);
        poner("frametime", l.frametime_ms, [](double x) { return con_decimales(x, 1) + " ms"; });
    } else if (s.id == "cpu") {
        poner("uso", l.cpu_uso, porcentaje);
        poner("temp", l.cpu_temp, grados);
        poner("mhz", l.cpu_mhz, mhz);
        poner("consumo", l.cpu_consumo_w, [](double x) { return entero_txt(x) + " W"; });
        poner("vcore", l.cpu_vcore, [](double x) { return con_decimales(x, 3) + " V"; });
        poner("ventilador", l.cpu_ventilador, rpm);
        poner("ppt", l.cpu_ppt, [](double x) { return "PPT " + entero_txt(x) + " %"; });
        poner("tdc", l.cpu_tdc, [](double x) { return "TDC " + entero_txt(x) + " %"; });
        poner("edc", l.cpu_edc, [](double x) { return "EDC " + entero_txt(x) + " %"; });
        poner("soc", l.cpu_soc_v, [](double x) { return "SoC " + con_decimales(x, 3) + " V"; });
        poner("fclk", l.cpu_fclk, [](double x) { return "FCLK " + entero_txt(x); });
    } else if (s.id == "gpu") {
        poner("uso", l.gpu_uso, porcentaje);
        poner("temp", l.gpu_temp, grados);
        poner("hotspot", l.gpu_hotspot, grados);
        poner("vram_temp", l.gpu_vram_temp, grados);
        poner("mhz", l.gpu_mhz, mhz);
        poner("ventilador", l.gpu_ventilador, rpm);
        if (tiene(k, "consumo")) {
            // Watts are preferred, and the share of TDP stands in when there are none, so the line
            // does not show both.
            if (l.gpu_consumo_w) v.push_back(entero_txt(*l.gpu_consumo_w) + " W");
            else if (l.gpu_consumo) v.push_back(entero_txt(*l.gpu_consumo) + " % TDP");
        }
    } else if (s.id == "ram") {
        memoria(l.ram_gb, l.ram_total_gb);
        poner("temp", l.ram_temp, grados);
    } else if (s.id == "vram") {
        memoria(l.vram_gb, l.vram_total_gb);
        poner("temp", l.gpu_vram_temp, grados);
    } else if (s.id == "placa") {
        poner("vrm", l.placa_vrm, [](double x) { return "VRM " + entero_txt(x) + " °C"; });
        poner("chipset", l.placa_chipset, [](double x) { return "PCH " + entero_txt(x) + " °C"; });
        poner("sistema", l.placa_sistema, [](double x) { return "SYS " + entero_txt(x) + " °C"; });
        poner("bomba", l.placa_bomba, rpm);
    } else if (s.id == "hora") {
        // The clock takes no notice of `datos`, so this section has a value even with no keys.
        v.push_back(nucleo::reloj::hora_local(nucleo::reloj::ahora(), "%H:%M"));
    }
    // A section whose id matches none of the above arrives here empty, and lineas treats it as one
    // without data.
    return v;
}

void lineas_baterias(const Elemento& s, const Hud& h, const Datos& d, std::vector<Linea>& r) {
    for (const auto& b : d.baterias) {
        const auto pila = std::find_if(h.baterias.begin(), h.baterias.end(), [&](const Pila& p) { return p.id == b.id; });
        // A device the user has no entry for is shown; it takes an entry that is switched off to
        // hide it.
        if (pila != h.baterias.end() && !pila->activo) continue;
        std::vector<std::string> v;
        if (tiene(s.datos, "nivel") && b.nivel) v.push_back(std::to_string(*b.nivel) + " %");
        if (tiene(s.datos, "cargando") && b.cargando) v.push_back("⚡");
        // An unknown microphone state adds nothing, while one known to be off still adds its text.
        if (tiene(s.datos, "micro") && b.micro) v.push_back(*b.micro ? "MIC ON" : "MIC OFF");
        if (v.empty()) continue;
        // Red from 15 % down unless charging; an unknown level does not count as low. This looks
        // at the reading and not at the keys, so a line can turn red without showing its level.
        const bool baja = b.nivel && *b.nivel < 16 && !b.cargando;
        r.push_back({nombre_periferico(h.baterias, b), baja ? kRojo : s.color, unir(v)});
    }
}

void linea_portatil(const Elemento& s, const Datos& d, std::vector<Linea>& r) {
    if (!d.bateria_equipo) return;
    const Energia& e = *d.bateria_equipo;
    std::vector<std::string> v;
    if (tiene(s.datos, "nivel")) v.push_back(std::to_string(e.nivel) + " %");
    if (tiene(s.datos, "cargando") && e.cargando) v.push_back("⚡");
    if (tiene(s.datos, "tiempo") && e.minutos) {
        const std::uint32_t m = *e.minutos;
        // 59 gives "59 min" and 125 gives "2 h 05 min".
        v.push_back(m < 60 ? fmt::format("{} min", m) : fmt::format("{} h {:02} min", m / 60, m % 60));
    }
    if (v.empty()) return;
    r.push_back({s.etiqueta, e.nivel < 16 && !e.cargando ? kRojo : s.color, unir(v)});
}

// Whole seconds until a moment in milliseconds since 1970; a moment already past is 0.
std::uint64_t segundos_hasta(std::int64_t momento, std::int64_t ahora) {
    // Subtracting only when the moment lies ahead keeps a negative number out of the unsigned
    // cast. Part seconds are cut: 1999 ms left give 1.
    return momento > ahora ? static_cast<std::uint64_t>((momento - ahora) / 1000) : 0;
}

std::optional<std::string> texto_directo(const EstadoReplay& e) {
    const std::int64_t ahora = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   nucleo::reloj::ahora().time_since_epoch())
                                   .count();
    // A destination live on paper whose data stopped going out is in trouble.
    auto salud = [&](const DestinoDirecto& d) -> std::string {
        // The test for a send time above 0 matters: without it, a destination with no send time
        // would seem silent since 1970 and be reported as failing.
        if (d.estado == "directo" && d.ultimo_envio > 0 && ahora - d.ultimo_envio > 2000) return "mal";
        return d.salud;
    };
    const auto& ds = e.destinos;
    // all_of is true for an empty list, so without the first test a broadcast with no destinations
    // would be announced as ending in 0:00.
    const bool todos_acaban =
        !ds.empty() && std::all_of(ds.begin(), ds.end(), [](const DestinoDirecto& d) { return d.fin != 0; });
    if (todos_acaban) {
        std::int64_t fin = 0;
        // The latest end counts, because the broadcast lasts as long as its last destination.
        // Returning here also leaves out the upload warnings and the scene.
        for (const auto& d : ds) fin = std::max(fin, d.fin);
        const std::string t = duracion(segundos_hasta(fin, ahora));
        return "● " + idioma::traducir("El directo acaba en {tiempo}", {{"tiempo", t}});
    }
    std::string texto;
    bool avisos = true;
    // The earliest start sets the running time, and 0 stands for no start: of 0, 60000 and 90000,
    // it takes 60000.
    std::optional<std::int64_t> desde;
    for (const auto& d : ds)
        if (d.desde != 0 && (!desde || d.desde < *desde)) desde = d.desde;
    // Of the delays still running, the one that ends last is shown; those already over are passed
    // by.
    std::optional<std::int64_t> retraso;
    for (const auto& d : ds)
        if (d.estado == "retraso" && d.retraso_hasta > ahora && (!retraso || d.retraso_hasta > *retraso)) retraso = d.retraso_hasta;
    if (desde) {
        // A start later than now, as after the system clock is set back, counts as 0 s and does
        // not wrap round to a huge number.
        const std::uint64_t s = *desde < ahora ? static_cast<std::uint64_t>((ahora - *desde) / 1000) : 0;
        texto = "● " + idioma::traducir("EN DIRECTO") + " " + duracion(s);
        if (std::any_of(ds.begin(), ds.end(), [](const DestinoDirecto& d) { return d.estado != "directo"; })) {
            texto += " · " + idioma::traducir("Reconectando…");
            // The reconnecting note takes the place of the upload warnings below.
            avisos = false;
        }
    } else if (retraso) {
        texto = "● " + idioma::traducir("Directo con retraso: sale en {tiempo}", {{"tiempo", duracion(segundos_hasta(*retraso, ahora))}});
    } else {
        texto = "● " + idioma::traducir("Conectando el directo…");
    }
    if (avisos && e.avisos_subida) {
        // At most one warning is added. The whole list is searched for "mal" before "justa" is
        // tried, so a serious problem in the last destination wins over a mild one in the first.
        auto mala = std::find_if(ds.begin(), ds.end(), [&](const DestinoDirecto& d) { return salud(d) == "mal"; });
        if (mala != ds.end()) {
            texto += " · " + idioma::traducir("{plataforma}: se pierden imágenes", {{"plataforma", mala->plataforma}});
        } else {
            auto justa = std::find_if(ds.begin(), ds.end(), [&](const DestinoDirecto& d) { return salud(d) == "justa"; });
            if (justa != ds.end())
                texto += " · " + idioma::traducir("{plataforma}: subida justa", {{"plataforma", justa->plataforma}});
        }
    }
    if (e.escena) texto += " · " + *e.escena;
    return texto;
}

}  // namespace

std::int64_t redondear(double v) {
    // NaN has to be caught first, since clamp lets it through. llround gives no dependable result
    // outside the 64-bit range, so the rest is limited to 9.2e18, just inside the maximum of about
    // 9.22e18; infinities end there too.
    if (std::isnan(v)) return 0;
    constexpr double kMax = 9.2e18;
    return std::llround(std::clamp(v, -kMax, kMax));
}

std::string con_decimales(double v, int decimales) {
    if (!std::isfinite(v)) v = 0;
    // Rounded here because formatting alone takes exact halves to the even digit: 0.25 with one
    // decimal becomes 2.5, then 3, and prints "0.3", where fmt would print "0.2".
    const double escala = std::pow(10.0, decimales);
    double r = std::round(v * escala) / escala;  // halves away from zero
    if (r == 0) r = 0;                             // never "-0.0"
    return fmt::format("{:.{}f}", r, decimales);
}

std::string duracion(std::uint64_t s) {
    // 125 gives "2:05", 3599 gives "59:59" and 3725 gives "1:02:05". Hours keep counting past 24.
    if (s < 3600) return fmt::format("{}:{:02}", s / 60, s % 60);
    return fmt::format("{}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

std::string nombre_periferico(const std::vector<Pila>& pilas, const bateria::Bateria& b) {
    const auto pila = std::find_if(pilas.begin(), pilas.end(), [&](const Pila& p) { return p.id == b.id; });
    if (pila != pilas.end()) {
        const std::string_view propio = nucleo::texto::recortar(pila->nombre);
        // An entry whose name is empty after trimming counts as unnamed, and the device's kind
        // decides.
        if (!propio.empty()) return std::string(propio);
    }
    if (b.tipo == "teclado") return idioma::traducir("Teclado");
    if (b.tipo == "cascos") return idioma::traducir("Cascos");
    if (b.tipo == "raton") return idioma::traducir("Ratón");
    if (b.tipo == "mando") return idioma::traducir("Mando");
    if (b.tipo == "movil") return idioma::traducir("Móvil");
    return nucleo::utf8::caracteres(b.nombre) > 12 ? nucleo::utf8::primeros(b.nombre, 12) : b.nombre;
}

std::optional<std::string> textos_replay(const std::vector<std::string>& datos, Grabador& grabador) {
    const bool grabando = tiene(datos, "grabando"), libre = tiene(datos, "libre"), directo = tiene(datos, "directo"),
               clip = tiene(datos, "clip");
    // Leaves before the recorder is asked, so a section with none of these keys costs no query.
    if (!grabando && !libre && !directo && !clip) return std::nullopt;
    const EstadoReplay e = grabador.estado_replay(libre);
    std::vector<std::string> items;
    if ((grabando || libre) && e.grabacion) {
        if (grabando) {
            // A negative time is raised to 0 before the cast, which would otherwise turn it into
            // an enormous duration.
            const auto s = static_cast<std::uint64_t>(std::max<std::int64_t>(redondear(e.grabacion->segundos), 0));
            items.push_back(e.grabacion->pausada ? idioma::traducir("En pausa") + " " + duracion(s) : "● " + duracion(s));
        }
        // The division cuts to whole decimal gigabytes: 52900000000 bytes free show as 52.
        if (libre && e.grabacion->libre)
            items.push_back(idioma::traducir("{n} GB libres", {{"n", std::to_string(*e.grabacion->libre / 1'000'000'000u)}}));
    }
    if (directo && e.directo)
        if (auto t = texto_directo(e)) items.push_back(*t);
    // This does not depend on a recording or broadcast being under way; the key "libre" alone does
    // not bring it up.
    if (e.micro_silenciado && (directo || grabando || clip)) items.push_back(idioma::traducir("Micro silenciado"));
    // Measured on the monotonic clock, so changing the system time neither prolongs nor shortens
    // the 5 s.
    if (clip && e.aviso && nucleo::reloj::monotono() - e.aviso_momento < std::chrono::seconds(5)) items.push_back(*e.aviso);
    if (items.empty()) return std::nullopt;
    return unir(items);
}

std::vector<Linea> lineas(const Hud& h, const Datos& d, Grabador& grabador) {
    std::vector<Linea> r;
    // Both warnings depend on the reading alone, so they appear even when the layout has each
    // section switched off.
    if (const auto& c = d.valores.alerta_conector)
        r.push_back({c->nivel == "peligro" ? idioma::traducir("⚠ CONECTOR") : idioma::traducir("! CONECTOR"), kRojo, c->corto});
    if (d.alerta_temp) {
        std::vector<std::string> v;
        if (d.alerta_temp->gpu) v.push_back("GPU " + entero_txt(*d.alerta_temp->gpu) + " °C");
        if (d.alerta_temp->cpu) v.push_back("CPU " + entero_txt(*d.alerta_temp->cpu) + " °C");
        r.push_back({idioma::traducir("⚠ CALOR"), "#ff7a1a", unir(v)});
    }
    for (const auto& s : h.elementos) {
        if (!s.activo) continue;
        // These three kinds drop their line when they have nothing to say, whatever
        // `ocultar_sin_datos` holds; the dash is for the sections below.
        if (s.id == "bateria") {
            lineas_baterias(s, h, d, r);
        } else if (s.id == "portatil") {
            linea_portatil(s, d, r);
        } else if (s.id == "replay") {
            if (auto t = textos_replay(s.datos, grabador)) r.push_back({s.etiqueta, s.color, *t});
        } else {
            auto v = valores(s, d);
            if (v.empty()) {
                // The exception serves an "fps" section that asks just for an unknown frame time:
                // it keeps its line, with a dash, even when hiding is on.
                if (h.ocultar_sin_datos && s.id != "fps") continue;
                v.push_back(kSinValor);
            }
            r.push_back({s.etiqueta, s.color, unir(v)});
        }
    }
    return r;
}

}  // namespace hud
