/*
 * Builds one set of hardware readings from /proc and /sys files under a configurable root, then
 * fills the gaps from external sources. abrir_lector finds the cards, picks an adapter and takes a
 * first processor sample; leer_metricas then compares against the sample kept in the Lector and
 * replaces it, so both must work on the same Lector, in that order. Local values are written
 * first, and fundir_fuentes fills what is still empty, except that an external processor clock
 * replaces the local one. The connector alert takes a separate path, through a lock in Memoria
 * that one function writes and the other reads.
 */
#include <algorithm>
#include <charconv>
#include <cmath>

#include "hw/gpu_extra.hpp"
#include "nucleo/cerrojo.hpp"
#include "nucleo/texto.hpp"
#include "hw/gpu_comun.hpp"
#include "plataforma/graficas_sensores.hpp"
#include "plataforma/ventana_activa.hpp"

namespace gpu_extra {

namespace gs = plataforma::graficas_sensores;
using comun::numero;
using comun::un_decimal;

namespace {

constexpr double kGiB = 1073741824.0;



// Written as !(v > 0) so that NaN also becomes 0, along with zero and negatives. The upper limit
// has to be tested before the cast, because converting an out-of-range double to an integer is
// undefined behaviour.
std::uint32_t entero(double v) {
    if (!(v > 0)) return 0;
    if (v >= 4294967295.0) return 4294967295u;
    return static_cast<std::uint32_t>(std::round(v));
}

// The "cpu" line of /proc/stat: (busy, total) jiffies.
std::optional<std::pair<std::uint64_t, std::uint64_t>> jiffies(const fs::path& raiz) {
    auto t = gs::texto(raiz / "proc/stat");
    if (!t || !t->starts_with("cpu ")) return std::nullopt;
    std::string_view l(*t);
    // find counts from the start of the text and l is cut from position 4, hence the subtraction:
    // a newline at index 20 leaves 16 characters.
    l = l.substr(4, l.find('\n') == std::string_view::npos ? l.npos : l.find('\n') - 4);
    std::uint64_t campos[8] = {};
    int n = 0;
    // Stops at eight fields on purpose: the guest times that follow are already included by the
    // kernel in user and nice, and adding them would count them twice.
    while (n < 8) {
        while (!l.empty() && l.front() == ' ') l.remove_prefix(1);
        if (l.empty()) break;
        auto [p, e] = std::from_chars(l.data(), l.data() + l.size(), campos[n]);
        if (e != std::errc()) return std::nullopt;
        l.remove_prefix(static_cast<std::size_t>(p - l.data()));
        ++n;
    }
    // Idle time is the fourth field, so a shorter line can't give a busy figure.
    if (n < 4) return std::nullopt;
    std::uint64_t total = 0;
    for (int i = 0; i < n; ++i) total += campos[i];
    // Idle plus iowait, when the latter is present. Fields 100 0 50 800 50 give a total of 1000,
    // 850 free and therefore 150 busy.
    const std::uint64_t libre = campos[3] + (n > 4 ? campos[4] : 0);
    return std::pair{total - libre, total};
}

// Walks the text line by line and returns the number after "clave:". The trailing "kB" needs no
// handling because from_chars stops at the first character that isn't a digit. A missing key or a
// value that isn't a number gives nullopt.
std::optional<std::uint64_t> kb_meminfo(std::string_view t, std::string_view clave) {
    std::size_t pos = 0;
    while (pos < t.size()) {
        auto fin = t.find('\n', pos);
        std::string_view l = t.substr(pos, fin == t.npos ? t.npos : fin - pos);
        pos = fin == t.npos ? t.size() : fin + 1;
        // Requiring the colon right after the key stops a key from matching a longer one that
        // merely begins with it, as "Active" would match "Active(anon)".
        if (!l.starts_with(clave) || l.size() <= clave.size() || l[clave.size()] != ':') continue;
        l.remove_prefix(clave.size() + 1);
        while (!l.empty() && l.front() == ' ') l.remove_prefix(1);
        std::uint64_t v = 0;
        auto [p, e] = std::from_chars(l.data(), l.data() + l.size(), v);
        if (e != std::errc()) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

// The mean current clock of the logical processors, in MHz.
std::optional<double> mhz_actual(const fs::path& raiz) {
    double suma = 0;
    int n = 0;
    for (int c = 0; c < 4096; ++c) {
        auto v = numero<std::uint64_t>(raiz / "sys/devices/system/cpu" / ("cpu" + std::to_string(c)) /
                                       "cpufreq/scaling_cur_freq");
        if (!v) {
            // With no clock on either of the first two processors the system is taken to expose
            // none, which avoids probing thousands of paths.
            if (c > 0 && n == 0) break;
            // A processor whose directory exists but has no clock, such as an offline one, is
            // skipped and left out of the mean; the first number without a directory ends the
            // scan.
            if (!std::filesystem::exists(raiz / "sys/devices/system/cpu" / ("cpu" + std::to_string(c)))) break;
            continue;
        }
        // The kernel gives this value in kHz.
        suma += static_cast<double>(*v) / 1000.0;
        ++n;
    }
    if (n == 0) return std::nullopt;
    return suma / n;
}

// Gives paths one spelling so they can be compared by prefix: "C:\Juegos" becomes "c:/juegos".
std::string normalizada(std::string_view ruta) {
    std::string r = nucleo::texto::minusculas(ruta);
    std::replace(r.begin(), r.end(), '\\', '/');
    return r;
}

class SinCaptura final : public Capturas {
public:
    std::optional<TablaFps> tabla() override { return std::nullopt; }
};

}  // namespace

// leer_metricas calls capturas->tabla() without a null test, so a Lector with no capture needs
// this object instead of an empty pointer.
std::shared_ptr<Capturas> sin_captura() { return std::make_shared<SinCaptura>(); }

// Picks one process in up to three passes: executables inside the game folders, then the given
// foreground process, then whatever is running. A later pass runs only if the earlier ones chose
// nothing, and within a pass the entry with most frames wins. Without a live entry the result is
// nullopt.
std::optional<std::pair<float, float>> elegir_fps(const TablaFps& t, std::optional<std::uint32_t> primer_plano,
                                                  nucleo::reloj::Mono::time_point ahora) {
    auto viva = [&](const EntradaFps& e) {
        // The two positive checks also protect the divisions at the end from zero. An entry goes
        // stale 1.5 seconds after its last frame, and one dated after ahora is rejected.
        return e.suma_ms > 0 && e.frames > 0 && ahora >= e.ultimo && ahora - e.ultimo <= std::chrono::milliseconds(1499);
    };
    std::vector<std::string> carpetas;
    for (const auto& c : t.carpetas) {
        auto n = normalizada(c);
        // The closing slash makes the prefix test respect folder limits: without it "c:/juego"
        // would also accept "c:/juego2/a.exe".
        if (!n.ends_with('/')) n += '/';
        carpetas.push_back(std::move(n));
    }
    const EntradaFps* elegida = nullptr;
    auto mejor = [&](auto cumple) {
        for (const auto& e : t.entradas)
            if (viva(e) && cumple(e) && (!elegida || e.frames > elegida->frames)) elegida = &e;
    };
    mejor([&](const EntradaFps& e) {
        if (e.exe.empty()) return false;
        const auto ruta = normalizada(e.exe);
        return std::any_of(carpetas.begin(), carpetas.end(), [&](const auto& c) { return ruta.starts_with(c); });
    });
    // Process id 0 counts as having no foreground process.
    if (!elegida && primer_plano && *primer_plano != 0) mejor([&](const EntradaFps& e) { return e.pid == *primer_plano; });
    if (!elegida) mejor([](const EntradaFps&) { return true; });
    if (!elegida) return std::nullopt;
    const double n = elegida->frames, ms = elegida->suma_ms;
    // 120 frames over 2000 ms make 60 frames per second and about 16.7 ms per frame.
    return std::pair{un_decimal(n / (ms / 1000.0)), un_decimal(ms / n)};
}

// The first value to arrive stays. The origin is recorded only when the value is really taken, so
// fuentes never credits a source whose figure was discarded.
void poner_si_falta(std::optional<float>& campo, std::optional<float> valor, const std::string& clave,
                    const std::string& fuente, std::map<std::string, std::string>& fuentes) {
    if (campo || !valor) return;
    campo = valor;
    fuentes[clave] = fuente;
}

// Same rule for whole-number fields, rounded through entero. A negative reading is therefore
// stored as 0 and still counts as present, which blocks later sources.
void poner_si_falta(std::optional<std::uint32_t>& campo, std::optional<float> valor, const std::string& clave,
                    const std::string& fuente, std::map<std::string, std::string>& fuentes) {
    if (campo || !valor) return;
    campo = entero(static_cast<double>(*valor));
    fuentes[clave] = fuente;
}

// The order of lista is the priority, since the earliest source with a value keeps the field. Each
// name goes into programas even if none of its values were used.
void fundir_fuentes(LecturaHud& h, const std::vector<LecturaFuente>& lista) {
    for (const auto& f : lista) {
        h.programas.push_back(f.nombre);
        auto& m = h.fuentes;
        const auto& n = f.nombre;
        poner_si_falta(h.cpu_temp, f.cpu_temp, "cpu_temp", n, m);
        poner_si_falta(h.cpu_consumo_w, f.cpu_consumo_w, "cpu_consumo_w", n, m);
        poner_si_falta(h.ram_temp, f.ram_temp, "ram_temp", n, m);
        poner_si_falta(h.gpu_temp, f.gpu_temp, "gpu_temp", n, m);
        poner_si_falta(h.gpu_hotspot, f.gpu_hotspot, "gpu_hotspot", n, m);
        poner_si_falta(h.gpu_vram_temp, f.gpu_vram_temp, "gpu_vram_temp", n, m);
        poner_si_falta(h.gpu_consumo_w, f.gpu_consumo_w, "gpu_consumo_w", n, m);
        poner_si_falta(h.gpu_mhz, f.gpu_mhz, "gpu_mhz", n, m);
        poner_si_falta(h.gpu_mem_mhz, f.gpu_mem_mhz, "gpu_mem_mhz", n, m);
        poner_si_falta(h.gpu_ventilador, f.gpu_ventilador, "gpu_ventilador", n, m);
        poner_si_falta(h.fps, f.fps, "fps", n, m);
        poner_si_falta(h.frametime_ms, f.frametime_ms, "frametime_ms", n, m);
        poner_si_falta(h.cpu_vcore, f.cpu_vcore, "cpu_vcore", n, m);
        poner_si_falta(h.cpu_ventilador, f.cpu_ventilador, "cpu_ventilador", n, m);
        poner_si_falta(h.placa_vrm, f.placa_vrm, "placa_vrm", n, m);
        poner_si_falta(h.placa_chipset, f.placa_chipset, "placa_chipset", n, m);
        poner_si_falta(h.placa_sistema, f.placa_sistema, "placa_sistema", n, m);
        poner_si_falta(h.placa_bomba, f.placa_bomba, "placa_bomba", n, m);
        // A source's own clock beats the one estimated from the counters, once.
        if (f.cpu_mhz && entero(*f.cpu_mhz) != 0 && !m.contains("cpu_mhz")) {
            // leer_metricas sets its own estimate without writing "cpu_mhz" in fuentes, so the
            // absent key is what lets the first source replace it. A clock that rounds to 0 is
            // ignored and leaves the turn to the next source.
            h.cpu_mhz = entero(*f.cpu_mhz);
            m["cpu_mhz"] = n;
        }
        poner_si_falta(h.cpu_ppt, f.cpu_ppt, "cpu_ppt", n, m);
        poner_si_falta(h.cpu_tdc, f.cpu_tdc, "cpu_tdc", n, m);
        poner_si_falta(h.cpu_edc, f.cpu_edc, "cpu_edc", n, m);
        poner_si_falta(h.cpu_soc_v, f.cpu_soc_v, "cpu_soc_v", n, m);
        poner_si_falta(h.cpu_fclk, f.cpu_fclk, "cpu_fclk", n, m);
    }
}

// Only the item names are lowered here, so luid must already arrive in lower case to match.
std::vector<std::pair<std::string, double>> filtrar_luid(const std::vector<std::pair<std::string, double>>& items,
                                                         const std::string& luid) {
    std::vector<std::pair<std::string, double>> r;
    for (const auto& i : items)
        if (nucleo::texto::minusculas_ascii(i.first).find(luid) != std::string::npos) r.push_back(i);
    return r;
}

// Adds up the entries that share adapter and engine type, then returns the busiest group, not the
// sum of all. Two 3D entries of 30 and 20 plus one video entry of 40 on the same adapter give 50.
// A group's sum can pass 100, hence the final clamp.
std::optional<double> uso_por_grupos(const std::vector<std::pair<std::string, double>>& items) {
    if (items.empty()) return std::nullopt;
    std::map<std::string, double> grupos;
    for (const auto& [nombre, v] : items) {
        std::string_view n = nombre;
        std::string_view antes = n.substr(0, n.find("_phys"));
        std::string_view luid;
        if (auto a = antes.find("luid_"); a != std::string_view::npos) {
            auto b = antes.find("luid_", a + 5);
            // When a name holds two identifiers only the first is kept: "luid_a_luid_b_phys_0"
            // yields "luid_a_".
            luid = antes.substr(a, b == std::string_view::npos ? std::string_view::npos : b - a);
        }
        // A name without an engine type uses its full text as the engine, so it is grouped only
        // with identical names.
        std::string_view motor = n;
        if (auto e = n.rfind("engtype_"); e != std::string_view::npos) motor = n.substr(e + 8);
        grupos[std::string(luid) + "|" + std::string(motor)] += v;
    }
    double mayor = 0;
    bool primero = true;
    for (const auto& [k, v] : grupos)
        if (primero || v > mayor) {
            mayor = v;
            primero = false;
        }
    return std::clamp(mayor, 0.0, 100.0);
}

Lector abrir_lector(std::shared_ptr<Memoria> memoria, const Origen& o, std::shared_ptr<Capturas> capturas) {
    Lector l;
    l.memoria = std::move(memoria);
    l.capturas = std::move(capturas);
    l.origen = o;
    const auto lista = gs::tarjetas(o.raiz);
    l.adaptador = elegir_adaptador(lista);
    for (const auto& t : lista) l.tarjetas.emplace_back(luid_de(t.dominio, t.bus, t.dispositivo, t.funcion), t.carpeta);
    if (l.adaptador) {
        // indice points into lista, so it is valid only against the same list that was given to
        // elegir_adaptador.
        l.carpeta_tarjeta = lista[l.adaptador->indice].carpeta;
        l.hwmon_tarjeta = lista[l.adaptador->indice].hwmon;
    }
    const fs::path cpu0 = o.raiz / "sys/devices/system/cpu/cpu0/cpufreq";
    auto base = numero<std::uint64_t>(cpu0 / "base_frequency");
    // Maximum frequency stands in when the driver publishes no base one. With neither, mhz_base
    // isn't assigned here, and leer_metricas reports a clock only if it is above zero.
    if (!base) base = numero<std::uint64_t>(cpu0 / "cpuinfo_max_freq");
    if (base) l.mhz_base = static_cast<float>(*base / 1000.0);
    // Processor use is a difference between two samples; this one gives the first reading
    // something to compare with.
    l.cpu_anterior = jiffies(o.raiz);
    return l;
}

LecturaHud leer_metricas(Lector& l) {
    LecturaHud h;
    const fs::path& raiz = l.origen.raiz;
    // 1. Counters.
    if (auto j = jiffies(raiz)) {
        // The total must have advanced, which also rules out dividing by zero, and the busy time
        // must not have gone back. From (100, 1000) to (150, 1200) the use is 50 / 200, or 25 %.
        // Otherwise cpu_uso stays empty for this reading.
        if (l.cpu_anterior && j->second > l.cpu_anterior->second && j->first >= l.cpu_anterior->first)
            h.cpu_uso = static_cast<float>(std::clamp(100.0 * static_cast<double>(j->first - l.cpu_anterior->first) /
                                                          static_cast<double>(j->second - l.cpu_anterior->second),
                                                      0.0, 100.0));
        // Replaced even when no percentage came out, so the next reading starts from the newest
        // sample.
        l.cpu_anterior = j;
    }
    if (l.mhz_base > 0)
        if (auto actual = mhz_actual(raiz)) {
            // Expresses the clock as a percentage of the base and then back in MHz: 3600 over a
            // base of 3000 is 120 %, which gives 3600 again. A result of 0 leaves the field empty.
            const double rendimiento = *actual / l.mhz_base * 100.0;
            if (auto m = entero(l.mhz_base * rendimiento / 100.0)) h.cpu_mhz = m;
        }
    {
        // The cards found when the reader was opened, as the counters' instances.
        std::vector<std::pair<std::string, double>> motores, memoria;
        for (const auto& [luid, carpeta] : l.tarjetas) {
            // The name is assembled with the "_phys" and "engtype_" marks that uso_por_grupos cuts
            // on. A card without this file adds no entry.
            if (auto v = numero<std::uint64_t>(carpeta / "gpu_busy_percent"))
                motores.emplace_back(luid + "_phys_0_eng_0_engtype_3D", static_cast<double>(*v));
            if (auto v = numero<std::uint64_t>(carpeta / "mem_info_vram_used"))
                memoria.emplace_back(luid + "_phys_0", static_cast<double>(*v));
        }
        // Keeps the chosen adapter's entries, but falls back to the whole list if there is no
        // adapter or nothing matches it.
        auto elegir = [&](const std::vector<std::pair<std::string, double>>& todos) {
            if (!l.adaptador) return todos;
            auto f = filtrar_luid(todos, l.adaptador->luid);
            return f.empty() ? todos : f;
        };
        if (auto u = uso_por_grupos(elegir(motores))) h.gpu_uso = static_cast<float>(*u);
        auto mem = elegir(memoria);
        if (!mem.empty()) {
            // Takes the largest figure and not the sum, because after the fallback the list may
            // mix several cards.
            double mayor = 0;
            for (const auto& [n, v] : mem) mayor = std::max(mayor, v);
            h.vram_gb = un_decimal(mayor / kGiB);
        }
    }
    // 2. The card's own sensors.
    if (l.adaptador) {
        h.vram_total_gb = l.adaptador->vram_gb;
        if (l.hwmon_tarjeta) {
            const auto& m = *l.hwmon_tarjeta;
            // The sensor gives thousandths of a degree. Integer division drops everything below a
            // tenth: 65432 becomes 654 and then 65.4. A result of zero tenths is treated as no
            // reading.
            if (auto t = numero<std::int64_t>(m / "temp1_input"); t && *t / 100 != 0)
                h.gpu_temp = static_cast<float>(*t / 100) / 10.0f;
            // A stopped fan reports 0 and leaves the field empty, so an external source can still
            // fill it.
            if (auto f = numero<std::uint64_t>(m / "fan1_input"); f && *f && *f <= UINT32_MAX)
                h.gpu_ventilador = static_cast<std::uint32_t>(*f);
            auto w = numero<std::uint64_t>(m / "power1_average");
            auto tope = numero<std::uint64_t>(m / "power1_cap");
            if (w && tope && *tope > 0) {
                // Power as a share of the card's limit, in tenths of a percent; both files use the
                // same unit, so it cancels out. 150000000 against 300000000 gives 500, stored as
                // 50.0.
                const auto decimas = static_cast<std::uint64_t>(*w * 1000 / *tope);
                if (decimas) h.gpu_consumo = static_cast<float>(decimas) / 10.0f;
            }
        }
        auto dpm = [&](const char* n) -> std::optional<std::uint32_t> {
            auto t = gs::texto(l.carpeta_tarjeta / n);
            auto v = t ? nivel_actual_dpm(*t) : std::nullopt;
            // A level of 0 counts as absent, which keeps the field open for the external sources.
            return v && *v ? v : std::nullopt;
        };
        h.gpu_mem_mhz = dpm("pp_dpm_mclk");
        h.gpu_mhz = dpm("pp_dpm_sclk");
    }
    // 3. System memory.
    if (auto t = gs::texto(raiz / "proc/meminfo")) {
        auto total = kb_meminfo(*t, "MemTotal"), libre = kb_meminfo(*t, "MemAvailable");
        if (total && libre && *libre <= *total) {
            // MemAvailable includes cache the kernel can reclaim, so that cache isn't shown as
            // used. With 16777216 kB in total and 8388608 available, the result is 8 of 16 GiB.
            h.ram_gb = un_decimal(static_cast<double>(*total - *libre) * 1024.0 / kGiB);
            h.ram_total_gb = un_decimal(static_cast<double>(*total) * 1024.0 / kGiB);
        }
    }
    // 4. Frame rate of the running capture.
    if (auto t = l.capturas->tabla()) {
        if (auto f = elegir_fps(*t, plataforma::ventana_activa()->pantalla_completa(), nucleo::reloj::monotono())) {
            h.fps = f->first;
            h.frametime_ms = f->second;
            h.fuentes["fps"] = "PresentMon";
        }
    }
    // 5. What the card itself gave.
    for (auto [clave, puesto] : {std::pair{"gpu_temp", h.gpu_temp.has_value()}, std::pair{"gpu_mhz", h.gpu_mhz.has_value()},
                                 std::pair{"gpu_ventilador", h.gpu_ventilador.has_value()}})
        if (puesto) h.fuentes[clave] = "Windows";
    // 6. Outside sources.
    fundir_fuentes(h, leer_fuentes_externas(*l.memoria, l.origen));
    // 7. The power connector.
    h.alerta_conector = estado_conector(*l.memoria);
    return h;
}

// Returns a copy made while the lock is held. A poisoned lock gives nullopt, which the caller
// can't tell apart from having no alert.
std::optional<conector::Alerta> estado_conector(Memoria& m) {
    auto g = m.alerta_conector.bloquear();
    if (g.envenenado()) return std::nullopt;
    return *g;
}

// Passing nullopt clears the current alert. With a poisoned lock the new value is dropped
// silently.
void publicar_alerta_conector(Memoria& m, std::optional<conector::Alerta> a) {
    auto g = m.alerta_conector.bloquear();
    if (!g.envenenado()) *g = std::move(a);
}

}  // namespace gpu_extra
