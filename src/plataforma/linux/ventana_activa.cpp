#include "plataforma/ventana_activa.hpp"

#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "nucleo/utf8.hpp"
#include "plataforma/instancia.hpp"
#include "plataforma/linux/randr.hpp"
#include "plataforma/linux/xcb.hpp"

namespace plataforma {

namespace {

template <class T>
using RespuestaXcb = xcb::Respuesta<T>;
using xcb::tomar;

struct RectX {
    std::int64_t x = 0, y = 0, ancho = 0, alto = 0;
};

// One open connection with the atoms it asks about, learnt once.
class Conexion : public xcb::Conexion {
public:
    explicit Conexion(const std::string& nombre) : xcb::Conexion(nombre), c_(c()) {
        if (rota() || !pantalla()) return;
        raiz_ = pantalla()->root;
        pantalla_ = {0, 0, pantalla()->width_in_pixels, pantalla()->height_in_pixels};

        // Created when missing, so a window that sets them after we connected is still understood.
        const char* const nombres[] = {"_NET_ACTIVE_WINDOW", "_NET_WM_STATE",   "_NET_WM_STATE_FULLSCREEN",
                                       "_NET_WM_PID",        "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DESKTOP",
                                       "_NET_CLIENT_LIST",   "_NET_WM_NAME",    "UTF8_STRING",
                                       "_NET_WM_STATE_HIDDEN", "_NET_WM_BYPASS_COMPOSITOR"};
        xcb_atom_t* const destinos[] = {&activa_, &estado_, &completa_, &pid_, &tipo_, &escritorio_, &clientes_, &nombre_, &utf8_, &oculta_, &sin_composicion_};
        if (!atomos(nombres, destinos, false)) return;
        randr_ = randr::version_monitores(c_).has_value();
        // Client ids (and their process ids) came with X-Resource 1.2.
        const auto* res = xcb_get_extension_data(c_, &xcb_res_id);
        if (res && res->present) {
            xcb_generic_error_t* e = nullptr;
            auto v = tomar(xcb_res_query_version_reply(c_, xcb_res_query_version(c_, 1, 2), &e), e);
            xres_ = v && (v->server_major > 1 || (v->server_major == 1 && v->server_minor >= 2));
        }
        lista_ = true;
    }

    bool lista() const { return lista_ && !rota(); }

    std::optional<std::uint32_t> pantalla_completa() {
        auto activa = cardinal(raiz_, activa_, XCB_ATOM_WINDOW);
        if (!activa || *activa == XCB_NONE || *activa == raiz_) return std::nullopt;
        const xcb_window_t w = *activa;
        if (tiene(w, tipo_, XCB_ATOM_ATOM, escritorio_)) return std::nullopt;
        if (!tiene(w, estado_, XCB_ATOM_ATOM, completa_) && !cubre_un_monitor(w)) return std::nullopt;
        auto pid = pid_de(w);
        if (pid == 0) return std::nullopt;
        return pid;
    }

    std::optional<VentanaDelante> delante() {
        auto activa = cardinal(raiz_, activa_, XCB_ATOM_WINDOW);
        if (!activa || *activa == XCB_NONE || *activa == raiz_) return std::nullopt;
        const xcb_window_t w = *activa;
        if (tiene(w, tipo_, XCB_ATOM_ATOM, escritorio_)) return std::nullopt;
        VentanaDelante v;
        v.id = w;
        v.pid = pid_de(w);
        xcb_generic_error_t* e = nullptr;
        auto geo = tomar(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), &e), e);
        e = nullptr;
        auto origen = tomar(xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, raiz_, 0, 0), &e), e);
        if (geo && origen) v.area = Rectangulo{origen->dst_x, origen->dst_y, geo->width, geo->height};
        return v;
    }

    bool evita_compositor(xcb_window_t w) {
        auto v = cardinal(w, sin_composicion_, XCB_ATOM_CARDINAL);
        return v && *v == 1;
    }

    std::optional<std::vector<VentanaSuperior>> ventanas() {
        // A window manager lists far fewer windows than this; the bound keeps a hostile list small.
        constexpr std::uint32_t kMaxVentanas = 4096;
        xcb_generic_error_t* e = nullptr;
        auto lista = tomar(
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, raiz_, clientes_, XCB_ATOM_WINDOW, 0, kMaxVentanas), &e), e);
        if (!lista || lista->type != XCB_ATOM_WINDOW || lista->format != 32) return std::nullopt;
        const auto ids = items(lista);
        // Every question is sent before any answer is read: one round trip for the whole list.
        struct Preguntas {
            xcb_get_property_cookie_t pid, nombre, dueno, estado;
            xcb_get_window_attributes_cookie_t atributos;
            xcb_get_geometry_cookie_t geometria;
            xcb_translate_coordinates_cookie_t origen;
        };
        std::vector<Preguntas> p;
        p.reserve(ids.size());
        for (auto w : ids)
            p.push_back({xcb_get_property(c_, 0, w, pid_, XCB_ATOM_CARDINAL, 0, 1),
                         // 1 KiB of title is more than any feature reads (they stop at 255 units).
                         xcb_get_property(c_, 0, w, nombre_, utf8_, 0, 256),
                         xcb_get_property(c_, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
                         xcb_get_property(c_, 0, w, estado_, XCB_ATOM_ATOM, 0, 64),
                         xcb_get_window_attributes(c_, w), xcb_get_geometry(c_, w),
                         xcb_translate_coordinates(c_, w, raiz_, 0, 0)});
        std::vector<VentanaSuperior> r;
        r.reserve(ids.size());
        for (std::size_t i = 0; i < p.size(); ++i) {
            const auto& q = p[i];
            VentanaSuperior v;
            v.id = ids[i];
            e = nullptr;
            auto pid = tomar(xcb_get_property_reply(c_, q.pid, &e), e);
            if (pid && pid->type == XCB_ATOM_CARDINAL && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4)
                v.pid = items(pid).front();
            e = nullptr;
            auto nombre = tomar(xcb_get_property_reply(c_, q.nombre, &e), e);
            if (nombre && nombre->type == utf8_ && nombre->format == 8) {
                std::string_view t(static_cast<const char*>(xcb_get_property_value(nombre.get())),
                                   static_cast<std::size_t>(xcb_get_property_value_length(nombre.get())));
                v.titulo = a_utf16(t);
            }
            e = nullptr;
            auto dueno = tomar(xcb_get_property_reply(c_, q.dueno, &e), e);
            v.con_dueno = dueno && dueno->type == XCB_ATOM_WINDOW && dueno->format == 32 &&
                          xcb_get_property_value_length(dueno.get()) >= 4 && items(dueno).front() != XCB_NONE;
            e = nullptr;
            auto estado = tomar(xcb_get_property_reply(c_, q.estado, &e), e);
            if (estado && estado->type == XCB_ATOM_ATOM && estado->format == 32)
                for (auto x : items(estado))
                    if (x == oculta_) v.minimizada = true;
            e = nullptr;
            auto geo = tomar(xcb_get_geometry_reply(c_, q.geometria, &e), e);
            e = nullptr;
            auto origen = tomar(xcb_translate_coordinates_reply(c_, q.origen, &e), e);
            if (geo && origen) v.area = Rectangulo{origen->dst_x, origen->dst_y, geo->width, geo->height};
            e = nullptr;
            auto a = tomar(xcb_get_window_attributes_reply(c_, q.atributos, &e), e);
            // A window gone between the list and the question is no longer there to list.
            if (!a) continue;
            v.visible = a->map_state == XCB_MAP_STATE_VIEWABLE;
            r.push_back(std::move(v));
        }
        // Windows that do not say their process (many Wine windows, plain Xlib programs): the
        // server knows which local client made them. Asked together, in one round trip.
        std::vector<std::pair<std::size_t, xcb_res_query_client_ids_cookie_t>> sin_pid;
        if (xres_)
            for (std::size_t i = 0; i < r.size(); ++i)
                if (r[i].pid == 0) sin_pid.emplace_back(i, pregunta_cliente(r[i].id));
        for (const auto& [i, galleta] : sin_pid) r[i].pid = respuesta_cliente(galleta);
        return r;
    }

    // The EWMH activation request, as a pager sends it: the window manager maps a minimised
    // window again and raises it.
    bool restaurar(std::uint32_t w) {
        xcb_client_message_event_t m{};
        m.response_type = XCB_CLIENT_MESSAGE;
        m.format = 32;
        m.window = w;
        m.type = activa_;
        m.data.data32[0] = 2;  // from a pager: honoured even without a recent user action
        m.data.data32[1] = XCB_CURRENT_TIME;
        return xcb::hecho(c_, xcb_send_event_checked(c_, 0, raiz_,
                                                     XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                                                         XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                                     reinterpret_cast<const char*>(&m)));
    }

    // Not shown, minimised, or (unless it is the active window) another top-level window found at
    // one of the three points. Overlays let the pointer through (their input shape is empty), so
    // the server passes over them when it finds the window at a point, as it does for a click.
    bool tapada(xcb_window_t w, const Rectangulo& r) {
        xcb_generic_error_t* e = nullptr;
        auto a = tomar(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), &e), e);
        if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE) return true;
        if (tiene(w, estado_, XCB_ATOM_ATOM, oculta_)) return true;
        if (auto activa = cardinal(raiz_, activa_, XCB_ATOM_WINDOW); activa && *activa == w) return false;
        const xcb_window_t superior = superior_de(w);
        if (superior == XCB_NONE) return true;
        const std::int64_t puntos[3][2] = {
            {std::int64_t{r.x} + 2, std::int64_t{r.y} + 2}, {r.derecha() - 2, r.abajo() - 2}, {r.derecha() - 2, std::int64_t{r.y} + 2}};
        for (const auto& [px, py] : puntos) {
            // X coordinates are 16-bit: a point beyond them is on no screen.
            if (px < INT16_MIN || px > INT16_MAX || py < INT16_MIN || py > INT16_MAX) return true;
            e = nullptr;
            auto t = tomar(xcb_translate_coordinates_reply(
                               c_, xcb_translate_coordinates(c_, raiz_, raiz_, static_cast<std::int16_t>(px),
                                                             static_cast<std::int16_t>(py)),
                               &e),
                           e);
            if (!t || (t->child != superior && t->child != w)) return true;
        }
        return false;
    }

private:
    // The child of the root that holds w: w itself, or the frame a window manager put around it.
    xcb_window_t superior_de(xcb_window_t w) {
        // Window managers nest a client two or three deep; the bound stops a tree that changes
        // under us from keeping us here.
        for (int i = 0; i < 16; ++i) {
            xcb_generic_error_t* e = nullptr;
            auto q = tomar(xcb_query_tree_reply(c_, xcb_query_tree(c_, w), &e), e);
            if (!q) return XCB_NONE;
            if (q->parent == raiz_ || q->parent == XCB_NONE) return w;
            w = q->parent;
        }
        return XCB_NONE;
    }

    // The window's own _NET_WM_PID, else the process of the X client that made it.
    std::uint32_t pid_de(xcb_window_t w) {
        if (auto pid = cardinal(w, pid_, XCB_ATOM_CARDINAL); pid && *pid != 0) return *pid;
        if (!xres_) return 0;
        return respuesta_cliente(pregunta_cliente(w));
    }

    xcb_res_query_client_ids_cookie_t pregunta_cliente(xcb_window_t w) {
        xcb_res_client_id_spec_t spec{w, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        return xcb_res_query_client_ids(c_, 1, &spec);
    }

    // 0 when the server cannot tell (a client from another machine, or one gone).
    std::uint32_t respuesta_cliente(xcb_res_query_client_ids_cookie_t galleta) {
        xcb_generic_error_t* e = nullptr;
        auto r = tomar(xcb_res_query_client_ids_reply(c_, galleta, &e), e);
        if (!r) return 0;
        for (auto it = xcb_res_query_client_ids_ids_iterator(r.get()); it.rem > 0; xcb_res_client_id_value_next(&it)) {
            if (!(it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) || it.data->length < 4) continue;
            return *xcb_res_client_id_value_value(it.data);
        }
        return 0;
    }

    // Another client wrote the title: bytes that are not UTF-8 become U+FFFD.
    static std::u16string a_utf16(std::string_view utf8) {
        std::u16string r;
        for (char32_t c : nucleo::utf8::a_u32(utf8)) {
            if (c >= 0x10000) {
                c -= 0x10000;
                r.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
                r.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
            } else {
                r.push_back(static_cast<char16_t>(c));
            }
        }
        return r;
    }

    // A property of 32-bit items. Another client wrote it, so its type and format are checked,
    // and its length is bounded. Nothing when it is missing, empty or of another kind.
    RespuestaXcb<xcb_get_property_reply_t> propiedad(xcb_window_t w, xcb_atom_t nombre, xcb_atom_t tipo) {
        xcb_generic_error_t* e = nullptr;
        auto r = tomar(xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, nombre, tipo, 0, 64), &e), e);
        if (!r || r->type != tipo || r->format != 32 || xcb_get_property_value_length(r.get()) < 4) return nullptr;
        return r;
    }
    static std::span<const std::uint32_t> items(const RespuestaXcb<xcb_get_property_reply_t>& r) {
        const auto bytes = static_cast<std::size_t>(xcb_get_property_value_length(r.get()));
        return {static_cast<const std::uint32_t*>(xcb_get_property_value(r.get())), bytes / 4};
    }

    bool tiene(xcb_window_t w, xcb_atom_t nombre, xcb_atom_t tipo, std::uint32_t valor) {
        auto r = propiedad(w, nombre, tipo);
        if (!r) return false;
        for (auto x : items(r))
            if (x == valor) return true;
        return false;
    }

    std::optional<std::uint32_t> cardinal(xcb_window_t w, xcb_atom_t nombre, xcb_atom_t tipo) {
        auto r = propiedad(w, nombre, tipo);
        if (!r) return std::nullopt;
        return items(r).front();
    }

    std::vector<RectX> monitores() {
        std::vector<RectX> r;
        if (randr_)
            for (const auto& m : randr::monitores(c_, raiz_)) r.push_back({m.area.x, m.area.y, m.area.ancho, m.area.alto});
        // Without RandR the screen is one monitor.
        if (r.empty()) r.push_back(pantalla_);
        return r;
    }

    // Without a window manager that keeps the full-screen state, a game that sized its window to
    // the monitor is full screen all the same.
    bool cubre_un_monitor(xcb_window_t w) {
        auto g_cookie = xcb_get_geometry(c_, w);
        auto t_cookie = xcb_translate_coordinates(c_, w, raiz_, 0, 0);
        xcb_generic_error_t* e = nullptr;
        auto g = tomar(xcb_get_geometry_reply(c_, g_cookie, &e), e);
        e = nullptr;
        auto t = tomar(xcb_translate_coordinates_reply(c_, t_cookie, &e), e);
        if (!g || !t) return false;
        const RectX v{t->dst_x, t->dst_y, g->width, g->height};
        for (const auto& m : monitores()) {
            if (m.ancho <= 0 || m.alto <= 0) continue;
            if (v.x <= m.x && v.y <= m.y && v.x + v.ancho >= m.x + m.ancho && v.y + v.alto >= m.y + m.alto) return true;
        }
        return false;
    }

    xcb_connection_t* const c_;
    bool lista_ = false;
    bool randr_ = false;
    bool xres_ = false;  // the server tells which process made a window
    xcb_window_t raiz_ = XCB_NONE;
    RectX pantalla_;
    xcb_atom_t activa_ = XCB_NONE, estado_ = XCB_NONE, completa_ = XCB_NONE, pid_ = XCB_NONE, tipo_ = XCB_NONE,
               escritorio_ = XCB_NONE, clientes_ = XCB_NONE, nombre_ = XCB_NONE, utf8_ = XCB_NONE, oculta_ = XCB_NONE,
               sin_composicion_ = XCB_NONE;
};

using ClienteX11 = xcb::Retenida<Conexion>;

class VentanaActivaX11 final : public VentanaActiva {
public:
    explicit VentanaActivaX11(std::string pantalla) : x_(std::move(pantalla)) {}
    std::optional<std::uint32_t> pantalla_completa() override {
        return x_.preguntar<std::optional<std::uint32_t>>([](Conexion& c) { return c.pantalla_completa(); });
    }

private:
    ClienteX11 x_;
};

class ListaVentanasX11 final : public ListaVentanas {
public:
    explicit ListaVentanasX11(std::string pantalla) : x_(std::move(pantalla)) {}
    std::optional<std::vector<VentanaSuperior>> ventanas() override {
        return x_.preguntar<std::optional<std::vector<VentanaSuperior>>>([](Conexion& c) { return c.ventanas(); });
    }
    std::optional<VentanaDelante> delante() override {
        return x_.preguntar<std::optional<VentanaDelante>>([](Conexion& c) { return c.delante(); });
    }
    bool restaurar(std::uint32_t id) override {
        return x_.preguntar<bool>([id](Conexion& c) { return c.restaurar(id); });
    }
    bool tapada(std::uint32_t id, const Rectangulo& r) override {
        return x_.preguntar<bool>([id, &r](Conexion& c) { return c.tapada(id, r); });
    }
    bool evita_compositor(std::uint32_t id) override {
        return x_.preguntar<bool>([id](Conexion& c) { return c.evita_compositor(id); });
    }

private:
    ClienteX11 x_;
};

constinit Instancia<VentanaActiva> instancia_ventana_activa([] { return ventana_activa_x11(); });
constinit Instancia<ListaVentanas> instancia_lista_ventanas([] { return lista_ventanas_x11(); });

}  // namespace

std::shared_ptr<VentanaActiva> ventana_activa_x11(std::string pantalla) {
    return std::make_shared<VentanaActivaX11>(std::move(pantalla));
}

std::shared_ptr<VentanaActiva> ventana_activa() { return instancia_ventana_activa.obtener(); }

void fijar_ventana_activa(std::shared_ptr<VentanaActiva> v) { instancia_ventana_activa.fijar(std::move(v)); }

std::shared_ptr<ListaVentanas> lista_ventanas_x11(std::string pantalla) {
    return std::make_shared<ListaVentanasX11>(std::move(pantalla));
}

std::shared_ptr<ListaVentanas> lista_ventanas() { return instancia_lista_ventanas.obtener(); }

void fijar_lista_ventanas(std::shared_ptr<ListaVentanas> v) { instancia_lista_ventanas.fijar(std::move(v)); }

}  // namespace plataforma
