#include "plataforma/monitores.hpp"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <limits>

#include "plataforma/instancia.hpp"
#include "plataforma/linux/randr.hpp"
#include "plataforma/linux/xcb.hpp"

namespace plataforma {

namespace {

using xcb::tomar;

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

// The refresh rate of a mode, rounded to whole hertz (interlaced and doubled scans counted as
// RandR counts them).
std::uint32_t hz_de_modo(const xcb_randr_mode_info_t& m) {
    double v = static_cast<double>(m.vtotal);
    if (m.mode_flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN) v *= 2;
    if (m.mode_flags & XCB_RANDR_MODE_FLAG_INTERLACE) v /= 2;
    if (m.htotal == 0 || v <= 0) return 0;
    return static_cast<std::uint32_t>(std::lround(static_cast<double>(m.dot_clock) / (m.htotal * v)));
}

// One open connection, with the atoms it asks about learnt once, and the monitors as RandR last
// gave them: they are asked again only after RandR reports a change, which the connection hears
// without a round trip.
class ConexionMonitores : public xcb::Conexion {
public:
    explicit ConexionMonitores(const std::string& nombre) : xcb::Conexion(nombre), c_(c()) {
        if (rota() || !pantalla()) return;
        raiz_ = pantalla()->root;
        const char* const nombres[] = {"_NET_WORKAREA", "_NET_CURRENT_DESKTOP", "EDID"};
        xcb_atom_t* const destinos[] = {&zona_, &escritorio_, &edid_};
        if (!atomos(nombres, destinos, true)) return;
        if (const auto evento = randr::version_monitores(c_)) {
            randr_ = true;
            evento_randr_ = *evento;
            // Selected before the first question, so a change after its answer is heard.
            xcb_randr_select_input(c_, raiz_,
                                   XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                       XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY);
        }
        lista_ = true;
    }

    bool lista() const { return lista_ && !rota(); }

    std::vector<Monitor> monitores() {
        // Only RandR's notices come on this connection; reading them costs no round trip.
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c_)) {
            const auto tipo = ev->response_type & 0x7F;
            if (randr_ && (tipo == evento_randr_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || tipo == evento_randr_ + XCB_RANDR_NOTIFY))
                vistos_.reset();
            std::free(ev);
        }
        if (!vistos_) vistos_ = preguntar_monitores();
        std::vector<Monitor> r = *vistos_;
        const double escala = escala_del_entorno();
        const auto zona = zona_util_escritorio();
        for (auto& m : r) {
            m.escala = escala;
            m.zona_util = m.area;
            if (zona) {
                Rectangulo z = interseccion(m.area, *zona);
                if (z.ancho > 0 && z.alto > 0) m.zona_util = z;
            }
        }
        return r;
    }

    std::optional<Punto> puntero() {
        xcb_generic_error_t* e = nullptr;
        auto p = tomar(xcb_query_pointer_reply(c_, xcb_query_pointer(c_, raiz_), &e), e);
        if (!p) return std::nullopt;
        return Punto{p->root_x, p->root_y};
    }

private:
    std::vector<Monitor> preguntar_monitores() {
        std::vector<Monitor> r;
        if (randr_) {
            // Sent before the monitor list is asked, so both answers come in one round trip.
            auto c_recursos = xcb_randr_get_screen_resources_current(c_, raiz_);
            const auto lista = randr::monitores(c_, raiz_);
            xcb_generic_error_t* e = nullptr;
            auto recursos = tomar(xcb_randr_get_screen_resources_current_reply(c_, c_recursos, &e), e);
            for (const auto& info : lista) {
                Monitor m;
                m.nombre = nombre_atomo(info.nombre);
                m.area = info.area;
                m.primario = info.primario;
                if (info.salida != XCB_NONE) completar_salida(recursos.get(), info.salida, m);
                r.push_back(std::move(m));
            }
        }
        if (r.empty()) {
            // No RandR monitors (a bare X server): the screen is the one monitor.
            Monitor m;
            m.nombre = "pantalla";
            xcb_generic_error_t* e = nullptr;
            auto g = tomar(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, raiz_), &e), e);
            if (g) m.area = {0, 0, g->width, g->height};
            m.primario = true;
            r.push_back(std::move(m));
        }
        return r;
    }

    std::string nombre_atomo(xcb_atom_t a) {
        if (a == XCB_NONE) return {};
        xcb_generic_error_t* e = nullptr;
        auto n = tomar(xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, a), &e), e);
        if (!n) return {};
        return std::string(xcb_get_atom_name_name(n.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(n.get())));
    }

    // The output, the EDID code and the refresh rate of a RandR monitor's first output.
    void completar_salida(const xcb_randr_get_screen_resources_current_reply_t* recursos, xcb_randr_output_t salida,
                          Monitor& m) {
        if (!recursos) return;
        const auto momento = recursos->config_timestamp;
        xcb_generic_error_t* e = nullptr;
        auto o = tomar(xcb_randr_get_output_info_reply(c_, xcb_randr_get_output_info(c_, salida, momento), &e), e);
        if (o) {
            m.dispositivo.assign(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(o.get())),
                                 static_cast<std::size_t>(std::max(0, xcb_randr_get_output_info_name_length(o.get()))));
            if (o->crtc != XCB_NONE) {
                e = nullptr;
                auto c = tomar(xcb_randr_get_crtc_info_reply(c_, xcb_randr_get_crtc_info(c_, o->crtc, momento), &e), e);
                if (c) {
                    const xcb_randr_mode_info_t* modos = xcb_randr_get_screen_resources_current_modes(recursos);
                    const int n = xcb_randr_get_screen_resources_current_modes_length(recursos);
                    for (int k = 0; k < n; ++k)
                        if (modos[k].id == c->mode) {
                            m.hz = hz_de_modo(modos[k]);
                            // A scaled output (xrandr --scale) shows a mode on more or fewer screen
                            // pixels than it has: the crosshair keeps its size by this ratio.
                            const bool girado =
                                (c->rotation & (XCB_RANDR_ROTATION_ROTATE_90 | XCB_RANDR_ROTATION_ROTATE_270)) != 0;
                            m.alto_modo = static_cast<std::int32_t>(girado ? modos[k].width : modos[k].height);
                        }
                }
            }
        }
        if (auto codigo = codigo_edid(edid_de(salida))) m.codigo = *codigo;
    }

    std::string edid_de(xcb_randr_output_t salida) {
        if (edid_ == XCB_NONE) return {};
        xcb_generic_error_t* e = nullptr;
        // 128 units of four bytes, as much as any EDID with its extension blocks needs.
        auto p = tomar(xcb_randr_get_output_property_reply(
                           c_, xcb_randr_get_output_property(c_, salida, edid_, XCB_GET_PROPERTY_TYPE_ANY, 0, 128, 0, 0), &e),
                       e);
        if (!p || p->format != 8) return {};
        const int n = xcb_randr_get_output_property_data_length(p.get());
        if (n <= 0) return {};
        return std::string(reinterpret_cast<const char*>(xcb_randr_get_output_property_data(p.get())),
                           static_cast<std::size_t>(n));
    }

    // The window manager's work area of the current desktop: one rectangle over the whole
    // virtual screen, which each monitor is cut to. Both properties in one round trip.
    std::optional<Rectangulo> zona_util_escritorio() {
        if (zona_ == XCB_NONE) return std::nullopt;
        auto c_actual = xcb_get_property(c_, 0, raiz_, escritorio_, XCB_ATOM_CARDINAL, 0, 1);
        // Four values a desktop; a window manager keeps a few dozen desktops at most.
        auto c_zona = xcb_get_property(c_, 0, raiz_, zona_, XCB_ATOM_CARDINAL, 0, 4096);
        xcb_generic_error_t* e = nullptr;
        auto actual = tomar(xcb_get_property_reply(c_, c_actual, &e), e);
        e = nullptr;
        auto zona = tomar(xcb_get_property_reply(c_, c_zona, &e), e);
        std::uint32_t escritorio = 0;
        if (actual && actual->format == 32 && xcb_get_property_value_length(actual.get()) >= 4)
            escritorio = static_cast<const std::uint32_t*>(xcb_get_property_value(actual.get()))[0];
        if (!zona || zona->format != 32) return std::nullopt;
        const auto n = static_cast<std::uint64_t>(xcb_get_property_value_length(zona.get())) / 4;
        if (n < 4) return std::nullopt;
        if (4 * std::uint64_t{escritorio} + 3 >= n) escritorio = 0;
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(zona.get())) + 4 * std::uint64_t{escritorio};
        return Rectangulo{static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]), static_cast<std::int32_t>(v[2]),
                          static_cast<std::int32_t>(v[3])};
    }

    xcb_connection_t* const c_;
    bool lista_ = false;
    bool randr_ = false;
    std::uint8_t evento_randr_ = 0;
    xcb_window_t raiz_ = XCB_NONE;
    xcb_atom_t zona_ = XCB_NONE, escritorio_ = XCB_NONE, edid_ = XCB_NONE;
    std::optional<std::vector<Monitor>> vistos_;
};

// The display DISPLAY names, over one connection kept between questions: the overlays ask
// several times a second while a game runs.
class MonitoresX11 final : public Monitores {
public:
    std::vector<Monitor> lista() override {
        return x_.preguntar<std::vector<Monitor>>([](ConexionMonitores& c) { return c.monitores(); });
    }
    std::optional<Punto> puntero() override {
        return x_.preguntar<std::optional<Punto>>([](ConexionMonitores& c) { return c.puntero(); });
    }

private:
    xcb::Retenida<ConexionMonitores> x_;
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
