/*
 * Works out which upscalers and frame generators a game can offer on this PC, and the fps factors
 * that go with them. A bounded walk of the game folder sets flags from file names, and the result
 * is kept per folder while the process lives. rellenar_opciones adds what the recorded sessions
 * mention, chooses by card brand and series, then replaces fixed factors with ones measured on the
 * same hardware. Where the sessions can't give a factor, it uses the community's, so those fields
 * of the estimate must be filled beforehand.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <system_error>

#include "comunidad/estimacion.hpp"
#include "fichas/modelos/marcas.hpp"
#include "hw/equipo.hpp"
#include "nucleo/json.hpp"

namespace comunidad {

namespace fs = std::filesystem;

namespace {

std::string minusculas(std::string s) {
    for (auto& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string mayusculas(std::string s) {
    for (auto& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

bool contiene(const std::string& s, std::string_view t) { return s.find(t) != std::string::npos; }

// Asset packs, saves, videos, content, shader caches, installers, translations, redistributables:
// big trees that never hold an upscaler.
constexpr std::string_view kSinEntrar[] = {"paks", "saved", "movies", "content", "shaders", "__installer", "localization", "_commonredist"};

// Expects a lower-case name. Frame generation is tested first within each family because its names
// can contain the upscaler's: "nvngx_dlssg.dll" also holds "nvngx_dlss" and would otherwise pass
// for the upscaler. The three families are tested independently, so one file may mark several.
void marcar_archivo(const std::string& n, Reescaladores& m) {
    if (!(n.ends_with(".dll") || n.ends_with(".ini"))) return;
    if (contiene(n, "dlssg") || contiene(n, "dlss_g"))
        m.dlss_fg = true;
    else if (contiene(n, "nvngx_dlss") || n.starts_with("sl.dlss"))
        m.dlss = true;
    if (contiene(n, "frameinterpolation") || contiene(n, "ffx_framegeneration"))
        m.fsr_fg = true;
    else if (contiene(n, "fsr") || contiene(n, "fidelityfx") || n.starts_with("ffx_"))
        m.fsr = true;
    if (contiene(n, "xess_fg") || contiene(n, "xefg"))
        m.xess_fg = true;
    else if (contiene(n, "libxess"))
        m.xess = true;
}

// A setting as JSON text, "" when absent: settings compare by what they hold, whatever the type.
std::string ajuste(const fps::Sesion& s, const char* clave) {
    if (!s.graficos.is_object()) return "";
    // dump() keeps the quotes of a text, so an empty text stays distinct from an absent setting.
    auto it = s.graficos.find(clave);
    return it == s.graficos.end() ? "" : it->dump();
}

// A setting absent from both sessions counts as equal.
bool mismos_cuatro(const fps::Sesion& a, const fps::Sesion& b) {
    for (const char* k : {"resolucion", "calidad", "escalado", "trazado_rayos"})
        if (ajuste(a, k) != ajuste(b, k)) return false;
    return true;
}

// The list must not be empty, or the division gives NaN; callers make sure of it before calling.
float media(const std::vector<float>& v) {
    double s = 0;
    for (float x : v) s += x;
    return static_cast<float>(s / static_cast<double>(v.size()));
}

// Keeps the sessions with the resolution and upscaling of `primera`, then divides out the quality
// factor so different qualities can be averaged together. With a factor of 0.8, for instance, 80
// fps would enter as 100. A missing quality is taken as "alto".
std::vector<float> fps_normalizados(const std::vector<const fps::Sesion*>& sesiones, bool rayos, const fps::Sesion& primera) {
    std::vector<float> r;
    const auto res = ajuste_texto(primera, "resolucion");
    const auto esc = ajuste_texto(primera, "escalado");
    for (auto* s : sesiones)
        if (rayos_de(*s) == rayos && ajuste_texto(*s, "resolucion") == res && ajuste_texto(*s, "escalado") == esc) {
            const auto c = ajuste_texto(*s, "calidad");
            r.push_back(s->fps_media / factor_calidad(c ? *c : "alto"));
        }
    return r;
}

// The series of an NVIDIA RTX card: "RTX 4070" is 40; 0 when the name has none.
unsigned serie_rtx(const std::string& gpu) {
    const std::string g = mayusculas(gpu);
    auto p = g.find("RTX");
    if (p == std::string::npos) return 0;
    std::string_view resto(g);
    resto.remove_prefix(p + 3);
    while (!resto.empty() && std::isspace(static_cast<unsigned char>(resto.front()))) resto.remove_prefix(1);
    // Two characters are enough: " 4070" loses its space and leaves "40". A letter among them, as
    // in "RTX A2000", gives 0.
    resto = resto.substr(0, 2);
    if (resto.empty()) return 0;
    unsigned n = 0;
    for (char c : resto) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    return n;
}

// An AMD card of the RX 6000 series or later: "RX " and exactly four digits, the first 6 or more.
bool radeon_con_afmf(const std::string& gpu) {
    const std::string g = mayusculas(gpu);
    for (std::size_t p = g.find("RX "); p != std::string::npos; p = g.find("RX ", p + 1)) {
        std::size_t i = p + 3, n = 0;
        while (i + n < g.size() && g[i + n] >= '0' && g[i + n] <= '9') ++n;
        // Requiring four digits rejects "RX 580", and the first digit rejects "RX 5700". A failed
        // match moves on to the next "RX " in the name.
        if (n == 4 && g[i] >= '6') return true;
    }
    return false;
}

}  // namespace

// `contadas` is shared by the whole recursion, so the limit covers the tree and not each folder.
// An unreadable folder ends its own loop quietly and the flags found so far stay.
void buscar_reescaladores(const fs::path& carpeta, int profundidad, std::size_t& contadas, Reescaladores& marcas) {
    std::error_code ec;
    fs::directory_iterator it(carpeta, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (++contadas > kEntradasEscaneo) return;
        std::error_code e2;
        // symlink_status looks at the link itself, so a symbolic link to a parent folder is
        // skipped instead of walked in circles.
        const auto estado = it->symlink_status(e2);
        if (e2 || fs::is_symlink(estado)) continue;
        const std::string nombre = minusculas(it->path().filename().string());
        if (fs::is_directory(estado)) {
            // The folder is depth 0; the deepest entered is depth 10.
            if (profundidad >= kProfundidadEscaneo) continue;
            if (std::find(std::begin(kSinEntrar), std::end(kSinEntrar), nombre) != std::end(kSinEntrar)) continue;
            buscar_reescaladores(it->path(), profundidad + 1, contadas, marcas);
            // The inner call returns nothing, so the shared count is what tells this level to stop
            // too.
            if (contadas > kEntradasEscaneo) return;
        } else if (fs::is_regular_file(estado)) {
            marcar_archivo(nombre, marcas);
        }
    }
}

Reescaladores reescaladores_de(const fs::path& carpeta) {
    static std::mutex m;
    static std::map<fs::path, Reescaladores> cache;
    // The lock is held during the scan as well, so two threads asking for the same folder don't
    // both walk it. A result stays cached until the process ends, even one cut short by the entry
    // limit.
    std::lock_guard g(m);
    auto it = cache.find(carpeta);
    if (it != cache.end()) return it->second;
    Reescaladores r;
    std::size_t contadas = 0;
    buscar_reescaladores(carpeta, 0, contadas, r);
    cache.emplace(carpeta, r);
    return r;
}

void rellenar_opciones(Estimacion& e, const requisitos::Hw& hw, const std::vector<fps::Sesion>& sesiones,
                       const Reescaladores& carpeta) {
    // Works on a copy: sessions can only add flags, and the cached folder result is untouched.
    Reescaladores m = carpeta;
    for (const auto& s : sesiones) {
        if (auto t = ajuste_texto(s, "escalado")) {
            const auto b = minusculas(*t);
            m.dlss |= contiene(b, "dlss");
            m.fsr |= contiene(b, "fsr");
            m.xess |= contiene(b, "xess");
        }
        if (auto t = ajuste_texto(s, "generacion_frames")) {
            const auto b = minusculas(*t);
            m.dlss_fg |= contiene(b, "dlss");
            m.fsr_fg |= contiene(b, "fsr");
            m.xess_fg |= contiene(b, "xess");
        }
        if (s.graficos.is_object())
            if (auto it = s.graficos.find("generaciones"); it != s.graficos.end() && it->is_array())
                for (const auto& x : *it) {
                    // These are whole, case-sensitive names, unlike the lower-cased substring
                    // tests above.
                    if (x == "DLSS") m.dlss_fg = true;
                    if (x == "FSR") m.fsr_fg = true;
                    if (x == "XeSS") m.xess_fg = true;
                }
    }
    const std::string marca = graficos_editar::marca_gpu(hw.gpu_modelo);
    // Other brands get 0, which closes every DLSS branch below.
    const unsigned n = marca == "NVIDIA" ? serie_rtx(hw.gpu_modelo) : 0;

    Opciones& o = e.opciones;
    // The first match wins, so a card below series 20 in a game with DLSS and FSR gets FSR.
    if (n >= 20 && m.dlss)
        o.escalado = "DLSS";
    else if (m.fsr)
        o.escalado = "FSR";
    else if (m.xess)
        o.escalado = "XeSS";
    // Each entry holds a name, the frame multiple and the expected fps factor, which is below the
    // multiple. A series 40 card gets only the double option. AFMF comes last and needs no flag
    // from the game, only the card.
    if (m.dlss_fg && n >= 50)
        o.generacion = {{"DLSS", 2, 1.8f}, {"DLSS", 3, 2.6f}, {"DLSS", 4, 3.4f}};
    else if (m.dlss_fg && n >= 40)
        o.generacion = {{"DLSS", 2, 1.8f}};
    else if (m.fsr_fg)
        o.generacion = {{"FSR", 2, 1.72f}};
    else if (m.xess_fg && marca == "Intel")
        o.generacion = {{"XeSS", 2, 1.8f}};
    else if (marca == "AMD" && radeon_con_afmf(hw.gpu_modelo))
        o.generacion = {{"AFMF", 2, 1.65f}};

    auto mismo = [&](const fps::Sesion& s) { return mismo_equipo(s.gpu, s.cpu, hw.gpu_modelo, hw.cpu_modelo); };
    // What ray tracing costs on this PC, from sessions alike but for it.
    std::vector<const fps::Sesion*> graficas;
    // Sessions with frame generation are left out because their raised fps would distort the ray
    // tracing ratio.
    for (const auto& s : sesiones)
        if (mismo(s) && s.fps_media > 0 && s.segundos >= 60 && !usa_generacion(s) && sesion_apta_grafica(s)) graficas.push_back(&s);
    if (!graficas.empty() && ajuste_texto(*graficas.front(), "resolucion")) {
        auto a = fps_normalizados(graficas, true, *graficas.front());
        auto b = fps_normalizados(graficas, false, *graficas.front());
        // Averages of 45 fps with ray tracing and 75 without give 0.6. The upper bound keeps noisy
        // sessions from showing ray tracing as a gain.
        if (!a.empty() && !b.empty()) o.rayos = std::clamp(media(a) / media(b), 0.15f, 1.0f);
    }
    if (!o.rayos) o.rayos = e.factor_rayos_comunidad;
    o.tiene_rayos = e.trazado_rayos || e.comunidad_con_rayos ||
                    std::any_of(sesiones.begin(), sesiones.end(), rayos_de);

    if (o.generacion.empty()) return;
    std::vector<const fps::Sesion*> aptas;
    for (const auto& s : sesiones)
        if (mismo(s) && s.fps_media > 0 && s.segundos >= 60 && sesion_apta(s)) aptas.push_back(&s);
    std::optional<float> K;
    auto primera = std::find_if(aptas.begin(), aptas.end(), [](auto* s) { return usa_generacion(*s); });
    // The first session with frame generation fixes the four settings to compare. It matches
    // itself, so `x` is never empty; only `y` needs checking.
    if (primera != aptas.end()) {
        std::vector<float> x, y;
        for (auto* s : aptas)
            if (mismos_cuatro(*s, **primera)) (usa_generacion(*s) ? x : y).push_back(s->fps_media);
        if (!y.empty()) K = std::clamp(media(x) / media(y), 1.0f, 4.0f);
    }
    if (!K) K = e.factor_generacion_comunidad;
    if (!K) return;
    // AFMF is excluded here and below, so its fixed factor is never rescaled.
    auto dos = std::find_if(o.generacion.begin(), o.generacion.end(), [](const auto& c) { return c.veces == 2 && c.nombre != "AFMF"; });
    if (dos == o.generacion.end()) return;
    // Copied before the loop, which overwrites this very entry; dividing by the changed value
    // would spoil the later options.
    const float f2 = dos->factor;
    // The double option takes the measured factor and the rest keep their proportion to it. With K
    // at 1.62, the factors 1.8, 2.6 and 3.4 become 1.62, 2.34 and 3.06.
    for (auto& c : o.generacion)
        if (c.nombre != "AFMF") c.factor = static_cast<float>(std::round(static_cast<double>(c.factor) * *K / f2 * 100) / 100);
}

}  // namespace comunidad
