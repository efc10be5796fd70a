#include "plataforma/monitores.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>

#include "plataforma/instancia.hpp"
#include "plataforma/linux/xlib.hpp"

namespace plataforma {

namespace {

using Pantalla = xlib::Pantalla;

// The RandR extension is set up on the connection under the opening lock with it.
Pantalla abrir_pantalla(bool con_randr = false) {
    return xlib::abrir(nullptr, [&](Display* d) {
        int base_evento = 0, base_error = 0;
        if (con_randr) (void)XRRQueryExtension(d, &base_evento, &base_error);
        return true;
    });
}

// GTK on X11 scales by a whole factor taken from GDK_SCALE; without it every monitor is 1:1.
double escala_del_entorno() {
    const char* v = std::getenv("GDK_SCALE");
    if (!v) return 1.0;
    char* fin = nullptr;
    long n = std::strtol(v, &fin, 10);
    return (fin != v && *fin == '\0' && n >= 1 && n <= 8) ? static_cast<double>(n) : 1.0;
}

Rectangulo interseccion(const Rectangulo& a, const Rectangulo& b) {
    std::int64_t x0 = std::max<std::int64_t>(a.x, b.x), y0 = std::max<std::int64_t>(a.y, b.y);
    std::int64_t x1 = std::min(a.derecha(), b.derecha()), y1 = std::min(a.abajo(), b.abajo());
    if (x1 <= x0 || y1 <= y0) return {};
    return {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1 - x0),
            static_cast<std::int32_t>(y1 - y0)};
}

// The window manager's work area of the current desktop: one rectangle over the whole virtual
// screen, which each monitor is cut to.
std::optional<Rectangulo> zona_util_escritorio(Display* d) {
    Window raiz = DefaultRootWindow(d);
    auto leer = [&](const char* nombre, unsigned long& n) -> unsigned char* {
        Atom atomo = XInternAtom(d, nombre, True);
        if (atomo == None) return nullptr;
        Atom tipo = None;
        int formato = 0;
        unsigned long resto = 0;
        unsigned char* datos = nullptr;
        if (XGetWindowProperty(d, raiz, atomo, 0, 4096, False, XA_CARDINAL, &tipo, &formato, &n, &resto, &datos) !=
                Success ||
            formato != 32) {
            if (datos) XFree(datos);
            return nullptr;
        }
        return datos;
    };
    unsigned long n = 0;
    unsigned long escritorio = 0;
    if (unsigned char* actual = leer("_NET_CURRENT_DESKTOP", n)) {
        if (n >= 1) escritorio = reinterpret_cast<unsigned long*>(actual)[0];
        XFree(actual);
    }
    unsigned char* datos = leer("_NET_WORKAREA", n);
    if (!datos) return std::nullopt;
    std::optional<Rectangulo> r;
    if (n >= 4) {
        if (4 * escritorio + 3 >= n) escritorio = 0;
        // Format 32 properties come back as longs.
        auto* v = reinterpret_cast<unsigned long*>(datos) + 4 * escritorio;
        r = Rectangulo{static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]),
                       static_cast<std::int32_t>(v[2]), static_cast<std::int32_t>(v[3])};
    }
    XFree(datos);
    return r;
}

// The refresh rate of a mode, rounded to whole hertz (interlaced and doubled scans counted as
// RandR counts them).
std::uint32_t hz_de_modo(const XRRModeInfo& m) {
    double v = static_cast<double>(m.vTotal);
    if (m.modeFlags & RR_DoubleScan) v *= 2;
    if (m.modeFlags & RR_Interlace) v /= 2;
    if (m.hTotal == 0 || v <= 0) return 0;
    return static_cast<std::uint32_t>(std::lround(static_cast<double>(m.dotClock) / (m.hTotal * v)));
}

std::string edid_de(Display* d, RROutput salida) {
    Atom atomo = XInternAtom(d, "EDID", True);
    if (atomo == None) return {};
    unsigned char* datos = nullptr;
    int formato = 0;
    unsigned long n = 0, resto = 0;
    Atom tipo = None;
    if (XRRGetOutputProperty(d, salida, atomo, 0, 128, False, False, AnyPropertyType, &tipo, &formato, &n, &resto,
                             &datos) != Success) {
        if (datos) XFree(datos);
        return {};
    }
    std::string r;
    if (datos && formato == 8) r.assign(reinterpret_cast<const char*>(datos), n);
    if (datos) XFree(datos);
    return r;
}

// The output, the EDID code and the refresh rate of the first output of a RandR monitor.
void completar_salida(Display* d, XRRScreenResources* recursos, const XRRMonitorInfo& info, Monitor& m) {
    if (!recursos || info.noutput < 1) return;
    RROutput salida = info.outputs[0];
    if (XRROutputInfo* o = XRRGetOutputInfo(d, recursos, salida)) {
        m.dispositivo.assign(o->name, static_cast<std::size_t>(std::max(0, o->nameLen)));
        if (o->crtc != None)
            if (XRRCrtcInfo* c = XRRGetCrtcInfo(d, recursos, o->crtc)) {
                for (int k = 0; k < recursos->nmode; ++k)
                    if (recursos->modes[k].id == c->mode) {
                        const XRRModeInfo& modo = recursos->modes[k];
                        m.hz = hz_de_modo(modo);
                        // A scaled output (xrandr --scale) shows a mode on more or fewer screen
                        // pixels than it has: the crosshair keeps its size by this ratio.
                        const bool girado = (c->rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
                        m.alto_modo = static_cast<std::int32_t>(girado ? modo.width : modo.height);
                    }
                XRRFreeCrtcInfo(c);
            }
        XRRFreeOutputInfo(o);
    }
    if (auto codigo = codigo_edid(edid_de(d, salida))) m.codigo = *codigo;
}

class MonitoresX11 final : public Monitores {
public:
    std::vector<Monitor> lista() override {
        Pantalla d(abrir_pantalla(true));
        if (!d) return {};
        const double escala = escala_del_entorno();
        std::vector<Monitor> r;
        int base_evento = 0, base_error = 0;
        if (XRRQueryExtension(d.get(), &base_evento, &base_error)) {
            int n = 0;
            XRRMonitorInfo* info = XRRGetMonitors(d.get(), DefaultRootWindow(d.get()), True, &n);
            XRRScreenResources* recursos = XRRGetScreenResourcesCurrent(d.get(), DefaultRootWindow(d.get()));
            for (int i = 0; info && i < n; ++i) {
                Monitor m;
                if (char* nombre = info[i].name != None ? XGetAtomName(d.get(), info[i].name) : nullptr) {
                    m.nombre = nombre;
                    XFree(nombre);
                }
                m.area = {info[i].x, info[i].y, info[i].width, info[i].height};
                m.escala = escala;
                m.primario = info[i].primary != 0;
                completar_salida(d.get(), recursos, info[i], m);
                r.push_back(std::move(m));
            }
            if (recursos) XRRFreeScreenResources(recursos);
            if (info) XRRFreeMonitors(info);
        }
        if (r.empty()) {
            // No RandR monitors (a bare X server): the screen is the one monitor.
            Monitor m;
            m.nombre = "pantalla";
            Screen* s = DefaultScreenOfDisplay(d.get());
            m.area = {0, 0, WidthOfScreen(s), HeightOfScreen(s)};
            m.escala = escala;
            m.primario = true;
            r.push_back(std::move(m));
        }
        auto zona = zona_util_escritorio(d.get());
        for (auto& m : r) {
            m.zona_util = m.area;
            if (zona) {
                Rectangulo z = interseccion(m.area, *zona);
                if (z.ancho > 0 && z.alto > 0) m.zona_util = z;
            }
        }
        return r;
    }

    std::optional<Punto> puntero() override {
        Pantalla d(abrir_pantalla());
        if (!d) return std::nullopt;
        Window raiz = 0, hijo = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned int mascara = 0;
        if (!XQueryPointer(d.get(), DefaultRootWindow(d.get()), &raiz, &hijo, &x, &y, &wx, &wy, &mascara))
            return std::nullopt;
        return Punto{x, y};
    }
};

constinit Instancia<Monitores> instancia_monitores([] { return monitores_x11(); });

bool contiene(const Rectangulo& r, Punto p) {
    return p.x >= r.x && p.y >= r.y && p.x < r.derecha() && p.y < r.abajo();
}

std::int64_t distancia(const Rectangulo& a, const Rectangulo& b) {
    std::int64_t dx = std::max<std::int64_t>({0, std::int64_t{a.x} - b.derecha(), std::int64_t{b.x} - a.derecha()});
    std::int64_t dy = std::max<std::int64_t>({0, std::int64_t{a.y} - b.abajo(), std::int64_t{b.y} - a.abajo()});
    return dx * dx + dy * dy;
}

}  // namespace

std::shared_ptr<Monitores> monitores_x11() { return std::make_shared<MonitoresX11>(); }

std::optional<std::string> codigo_edid(std::string_view e) {
    static constexpr unsigned char cabecera[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    if (e.size() < 12 || std::memcmp(e.data(), cabecera, 8) != 0) return std::nullopt;
    auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(e[i])); };
    unsigned fab = (byte(8) << 8) | byte(9);
    std::string r;
    for (int desplazamiento : {10, 5, 0}) {
        unsigned letra = (fab >> desplazamiento) & 0x1F;
        if (letra < 1 || letra > 26) return std::nullopt;
        r += static_cast<char>('A' + letra - 1);
    }
    unsigned producto = byte(10) | (byte(11) << 8);
    static constexpr char hex[] = "0123456789ABCDEF";
    for (int desplazamiento : {12, 8, 4, 0}) r += hex[(producto >> desplazamiento) & 0xF];
    return r;
}

std::shared_ptr<Monitores> monitores() { return instancia_monitores.obtener(); }

void fijar_monitores(std::shared_ptr<Monitores> m) { instancia_monitores.fijar(std::move(m)); }

std::optional<Monitor> monitor_en(const std::vector<Monitor>& lista, Punto p) {
    for (const auto& m : lista)
        if (contiene(m.area, p)) return m;
    return std::nullopt;
}

std::optional<Monitor> monitor_primario(const std::vector<Monitor>& lista) {
    for (const auto& m : lista)
        if (m.primario) return m;
    if (lista.empty()) return std::nullopt;
    return lista.front();
}

std::optional<Monitor> monitor_cercano(const std::vector<Monitor>& lista, const Rectangulo& r) {
    const Monitor* mejor = nullptr;
    std::int64_t mejor_area = 0;
    for (const auto& m : lista) {
        Rectangulo i = interseccion(m.area, r);
        std::int64_t a = std::int64_t{i.ancho} * i.alto;
        if (a > mejor_area) {
            mejor_area = a;
            mejor = &m;
        }
    }
    if (mejor) return *mejor;
    std::int64_t mejor_d = std::numeric_limits<std::int64_t>::max();
    for (const auto& m : lista) {
        std::int64_t d = distancia(m.area, r);
        if (d < mejor_d) {
            mejor_d = d;
            mejor = &m;
        }
    }
    if (mejor) return *mejor;
    return std::nullopt;
}

}  // namespace plataforma
