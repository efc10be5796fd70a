/*
 * Copies one monitor's rectangle of the X root window into memory and reads the cursor beside it.
 * Opening a duplicate picks the copy path, shared memory or a plain image request, and whether
 * damage events are used. After that the caller loops: acquiring drains X events, waits if asked
 * and refreshes the pointer, and the pixels are fetched only when the picture is asked for. A flag
 * set by acquiring and cleared by the picture call links the two. Once the screen is resized or
 * the connection fails, acquiring reports the copy as lost and a new duplicate has to be opened.
 */
#include "plataforma/captura_pantalla.hpp"

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>

#include "plataforma/instancia.hpp"
#include "plataforma/linux/xcb.hpp"

namespace plataforma {

namespace {

class DuplicadoX11 final : public DuplicadoPantalla {
public:
    // Also runs after a half-finished opening, so each resource is tested first. The server's
    // detach is sent and flushed before the local mapping goes, and no request is made on a broken
    // connection.
    ~DuplicadoX11() override {
        if (c_ && !xcb_connection_has_error(c_)) {
            if (segmento_) xcb_shm_detach(c_, segmento_);
            if (dano_) xcb_damage_destroy(c_, dano_);
            xcb_flush(c_);
        }
        if (memoria_ && memoria_ != reinterpret_cast<void*>(-1)) shmdt(memoria_);
        if (c_) xcb_disconnect(c_);
    }

    nucleo::Resultado<void> abrir(const Rectangulo& monitor) {
        int pantalla = 0;
        c_ = xcb::conectar(nullptr, &pantalla);
        if (xcb_connection_has_error(c_)) return nucleo::fallo("no se puede abrir la pantalla X");
        auto it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        // Steps to the default screen's root; running out of roots leaves rem at zero, which the
        // next check turns into a failure.
        for (int i = 0; i < pantalla && it.rem; ++i) xcb_screen_next(&it);
        if (!it.rem) return nucleo::fallo("la pantalla X no existe");
        raiz_ = it.data->root;
        ancho_raiz_ = it.data->width_in_pixels;
        alto_raiz_ = it.data->height_in_pixels;
        if (it.data->root_depth != 24 && it.data->root_depth != 32)
            return nucleo::fallo(fmt::format("la pantalla X tiene {} bits por píxel", it.data->root_depth));
        // Clipped to the screen: a monitor may stick out of a screen that was just resized.
        const std::int64_t x0 = std::max<std::int64_t>(monitor.x, 0), y0 = std::max<std::int64_t>(monitor.y, 0);
        // With a right edge of 3840 on a root 3000 wide, a monitor starting at 1920 keeps 3000 -
        // 1920 = 1080 columns. The image requests need this clipping, since X refuses a rectangle
        // that leaves the root.
        const std::int64_t x1 = std::min<std::int64_t>(monitor.derecha(), ancho_raiz_);
        const std::int64_t y1 = std::min<std::int64_t>(monitor.abajo(), alto_raiz_);
        if (x1 - x0 < 2 || y1 - y0 < 2) return nucleo::fallo("el monitor queda fuera de la pantalla X");
        area_ = {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::int32_t>(x1 - x0),
                 static_cast<std::int32_t>(y1 - y0)};
        // Rows are taken as 4 bytes per pixel at both accepted depths, without padding: 1080
        // columns give 4320 bytes.
        paso_ = area_.ancho * 4;

        // The screen's size changing ends this copy, as a mode change ends a duplication.
        const std::uint32_t mascara = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, raiz_, XCB_CW_EVENT_MASK, &mascara);

        // XFixes wants the client to state its version before other requests. No reply means the
        // pointer is never read and keeps its default state.
        auto* fx = xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 4, 0), nullptr);
        hay_xfixes_ = fx != nullptr;
        std::free(fx);

        const auto* ext_dano = xcb_get_extension_data(c_, &xcb_damage_id);
        if (ext_dano && ext_dano->present) {
            std::free(xcb_damage_query_version_reply(c_, xcb_damage_query_version(c_, 1, 1), nullptr));
            // The server assigns each extension's event base at run time, so the code to compare
            // with is worked out here.
            evento_dano_ = ext_dano->first_event + XCB_DAMAGE_NOTIFY;
            dano_ = xcb_generate_id(c_);
            // Raw rectangles report each damaged area on its own, which lets the event reader
            // discard those outside the monitor.
            xcb_damage_create(c_, dano_, raiz_, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
        }

        const auto* ext_shm = xcb_get_extension_data(c_, &xcb_shm_id);
        if (ext_shm && ext_shm->present) {
            const int id = shmget(IPC_PRIVATE, static_cast<std::size_t>(paso_) * area_.alto, IPC_CREAT | 0600);
            if (id < 0) return nucleo::fallo(fmt::format("sin memoria compartida para la captura: {}", std::strerror(errno)));
            memoria_ = shmat(id, nullptr, 0);
            if (memoria_ == reinterpret_cast<void*>(-1)) {
                const int err = errno;
                shmctl(id, IPC_RMID, nullptr);
                memoria_ = nullptr;
                return nucleo::fallo(fmt::format("sin memoria compartida para la captura: {}", std::strerror(err)));
            }
            segmento_ = xcb_generate_id(c_);
            // The checked request waits for the server's answer, so the server has either attached
            // or refused before the segment is marked for removal.
            auto* e = xcb_request_check(c_, xcb_shm_attach_checked(c_, segmento_, static_cast<std::uint32_t>(id), 0));
            // Marked for removal now: the segment goes when both sides detach, even after a crash.
            shmctl(id, IPC_RMID, nullptr);
            if (e) {
                std::free(e);
                return nucleo::fallo("el servidor X no se une a la memoria compartida");
            }
        } else {
            copia_.resize(static_cast<std::size_t>(paso_) * area_.alto);
        }
        // The server reports the whole screen as damaged when the damage object is made; the
        // first picture covers that, so what came before this round trip is dropped.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        Adquisicion previo;
        leer_eventos(previo);
        if (xcb_connection_has_error(c_)) return nucleo::fallo("la conexión con la pantalla X se cortó");
        return nucleo::hecho();
    }

    Rectangulo area() const override { return area_; }

    // Waits at most once, for up to espera_ms; zero or less only drains what has arrived. The
    // first call reports an image without waiting, so the caller starts with a full picture.
    Adquisicion adquirir(int espera_ms) override {
        Adquisicion r;
        if (xcb_connection_has_error(c_)) return perdido();
        bool dano = primera_;
        primera_ = false;
        if (!dano) {
            // Queued events are read before polling because xcb may already have taken them off
            // the socket while waiting for a reply, and poll would not see those.
            dano = leer_eventos(r);
            if (!dano && !r.perdido && espera_ms > 0) {
                pollfd p{xcb_get_file_descriptor(c_), POLLIN, 0};
                // Any traffic ends the wait, so damage on another monitor can return early with no
                // new image.
                if (poll(&p, 1, espera_ms) > 0) dano = leer_eventos(r);
            }
        }
        if (r.perdido || xcb_connection_has_error(c_)) return perdido();
        // Without DAMAGE nothing tells a change: every wait ends with a fresh copy.
        if (dano || !dano_) {
            // Stays set until the picture is fetched, so several damaged rounds in between cost a
            // single copy.
            pendiente_ = true;
            r.imagen = true;
        }
        r.puntero = leer_puntero();
        if (xcb_connection_has_error(c_)) return perdido();
        return r;
    }

    // Fetches pixels only if a change is pending; otherwise it hands out the last copy again. The
    // pointer leads into this object's own buffer, which the next copy overwrites. A failed copy
    // gives an empty picture.
    ImagenPantalla imagen() override {
        if (pendiente_) {
            pendiente_ = false;
            // Damage after this point is told again, so nothing between the two is missed.
            if (dano_) xcb_damage_subtract(c_, dano_, XCB_NONE, XCB_NONE);
            if (!copiar_imagen()) return {};
        }
        const auto* d = memoria_ ? static_cast<const std::uint8_t*>(memoria_) : copia_.data();
        return {d, paso_, static_cast<std::uint32_t>(area_.ancho), static_cast<std::uint32_t>(area_.alto)};
    }
    const PunteroPantalla& puntero() const override { return puntero_; }

private:
    static Adquisicion perdido() {
        Adquisicion a;
        a.perdido = true;
        return a;
    }

    // True when the screen changed.
    bool leer_eventos(Adquisicion& r) {
        bool dano = false;
        while (auto* ev = xcb_poll_for_event(c_)) {
            // The top bit marks events sent by another client, so it is masked off before
            // comparing types.
            const std::uint8_t tipo = ev->response_type & 0x7F;
            if (dano_ && tipo == evento_dano_) {
                // The root's damage covers every monitor: only this one's part is news here.
                const auto* dn = reinterpret_cast<xcb_damage_notify_event_t*>(ev);
                const Rectangulo a{dn->area.x, dn->area.y, dn->area.width, dn->area.height};
                // Touching edges do not count: damage from x 1900 with width 20 ends at 1920, so a
                // monitor starting at 1920 ignores it.
                if (a.x < area_.derecha() && area_.x < a.derecha() && a.y < area_.abajo() && area_.y < a.abajo())
                    dano = true;
            } else if (tipo == XCB_CONFIGURE_NOTIFY) {
                auto* cn = reinterpret_cast<xcb_configure_notify_event_t*>(ev);
                if (cn->window == raiz_ && (cn->width != ancho_raiz_ || cn->height != alto_raiz_)) r.perdido = true;
            }
            std::free(ev);
        }
        return dano;
    }

    bool copiar_imagen() {
        if (memoria_) {
            // The server writes the pixels straight into the segment at offset 0. Waiting for the
            // reply is what guarantees they are there.
            auto* rep = xcb_shm_get_image_reply(
                c_,
                xcb_shm_get_image(c_, raiz_, static_cast<std::int16_t>(area_.x), static_cast<std::int16_t>(area_.y),
                                  static_cast<std::uint16_t>(area_.ancho), static_cast<std::uint16_t>(area_.alto),
                                  ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segmento_, 0),
                nullptr);
            if (!rep) return false;
            std::free(rep);
            return true;
        }
        auto* rep = xcb_get_image_reply(
            c_,
            xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, raiz_, static_cast<std::int16_t>(area_.x),
                          static_cast<std::int16_t>(area_.y), static_cast<std::uint16_t>(area_.ancho),
                          static_cast<std::uint16_t>(area_.alto), ~0u),
            nullptr);
        if (!rep) return false;
        const int largo = xcb_get_image_data_length(rep);
        // A reply shorter than the buffer is not copied and counts as a failure, leaving the
        // previous pixels untouched.
        if (largo >= static_cast<int>(copia_.size()))
            std::memcpy(copia_.data(), xcb_get_image_data(rep), copia_.size());
        std::free(rep);
        return largo >= static_cast<int>(copia_.size());
    }

    // True when position, visibility or shape changed.
    bool leer_puntero() {
        if (!hay_xfixes_) return false;
        auto* rep = xcb_xfixes_get_cursor_image_reply(c_, xcb_xfixes_get_cursor_image(c_), nullptr);
        if (!rep) return false;
        PunteroPantalla p;
        // Root coordinates become monitor coordinates: 2000 on a monitor starting at 1920 gives
        // 80. Values are negative when the pointer is left of or above it.
        p.x = rep->x - area_.x;
        p.y = rep->y - area_.y;
        p.ancho = rep->width;
        p.alto = rep->height;
        p.x_punta = rep->xhot;
        p.y_punta = rep->yhot;
        // A cursor made empty (hidden by the game) has no pixel set.
        const std::uint32_t* px = xcb_xfixes_get_cursor_image_cursor_image(rep);
        const int n = xcb_xfixes_get_cursor_image_cursor_image_length(rep);
        // The pixels live inside the reply, so they are copied before it is freed.
        p.argb.assign(px, px + std::max(n, 0));
        // The top byte is alpha: 0x80FFFFFF counts as visible, 0x00FFFFFF does not.
        p.visible = std::any_of(p.argb.begin(), p.argb.end(), [](std::uint32_t v) { return (v >> 24) != 0; });
        std::free(rep);
        const bool cambio = p.x != puntero_.x || p.y != puntero_.y || p.visible != puntero_.visible ||
                            p.ancho != puntero_.ancho || p.alto != puntero_.alto || p.argb != puntero_.argb;
        puntero_ = std::move(p);
        return cambio;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t raiz_ = 0;
    std::uint16_t ancho_raiz_ = 0, alto_raiz_ = 0;
    Rectangulo area_;
    int paso_ = 0;
    bool primera_ = true;
    bool pendiente_ = false;
    bool hay_xfixes_ = false;
    // Zero means there is no damage object, and then every acquire that is not lost announces an
    // image.
    xcb_damage_damage_t dano_ = 0;
    std::uint8_t evento_dano_ = 0;
    xcb_shm_seg_t segmento_ = 0;
    // Null selects the plain image path, with the pixels in copia_ instead.
    void* memoria_ = nullptr;
    std::vector<std::uint8_t> copia_;
    PunteroPantalla puntero_;
};

class CapturaX11 final : public CapturaPantalla {
public:
    nucleo::Resultado<std::unique_ptr<DuplicadoPantalla>> duplicar(const Rectangulo& monitor) override {
        auto d = std::make_unique<DuplicadoX11>();
        // On failure the half-opened object is destroyed here, and its destructor releases
        // whatever was obtained.
        if (auto r = d->abrir(monitor); !r) return r.error();
        return std::unique_ptr<DuplicadoPantalla>(std::move(d));
    }
};

// Constant initialisation makes this holder ready before any dynamic initialiser runs. The lambda
// supplies the X11 capture.
constinit Instancia<CapturaPantalla> instancia_captura([] { return captura_pantalla_x11(); });

}  // namespace

std::shared_ptr<CapturaPantalla> captura_pantalla_x11() { return std::make_shared<CapturaX11>(); }
std::shared_ptr<CapturaPantalla> captura_pantalla() { return instancia_captura.obtener(); }
void fijar_captura_pantalla(std::shared_ptr<CapturaPantalla> c) { instancia_captura.fijar(std::move(c)); }

}  // namespace plataforma
