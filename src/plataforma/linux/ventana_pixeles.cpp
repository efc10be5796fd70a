// The pixel window on X11: Xlib for the window, its input (with the input method, so typed text
// comes as UTF-8) and its cursor; the buffer in shared memory shown with XShmPutImage, or copied
// with XPutImage when the server cannot share memory with this process (a remote display).
#include "plataforma/ventana_pixeles.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "plataforma/linux/xlib.hpp"

namespace plataforma {

namespace {

// Errors of a request made to probe: Xlib reports them asynchronously, to one handler per process.
thread_local bool error_x = false;
// Installed only around the shared memory attach in crear_compartida. Xlib's default handler would
// end the process on an error; this one records it and lets the caller fall back.
int al_error(Display*, XErrorEvent*) {
    error_x = true;
    return 0;
}

// Takes the scale from the Xft.dpi resource, with 96 dpi as 1.0: a value of 144 gives 1.5. A
// missing, unreadable or out-of-range value (below 48 or above 960) leaves 1.0, so the result
// stays between 0.5 and 10.
float escala_de(Display* d) {
    const char* recursos = XResourceManagerString(d);
    if (!recursos) return 1.0f;
    XrmInitialize();
    XrmDatabase db = XrmGetStringDatabase(recursos);
    if (!db) return 1.0f;
    char* tipo = nullptr;
    XrmValue valor{};
    float r = 1.0f;
    if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &tipo, &valor) && valor.addr) {
        const float dpi = std::strtof(valor.addr, nullptr);
        if (dpi >= 48.0f && dpi <= 960.0f) r = dpi / 96.0f;
    }
    XrmDestroyDatabase(db);
    return r;
}

// Both cases of a letter map to one key because a press is looked up with Shift applied and a
// release without it. The same goes for Tab: Shift+Tab usually arrives as ISO_Left_Tab when
// pressed and as Tab when released.
TeclaVentana tecla_de(KeySym k) {
    switch (k) {
        case XK_Tab: case XK_ISO_Left_Tab: return TeclaVentana::tab;
        case XK_Left: case XK_KP_Left: return TeclaVentana::izquierda;
        case XK_Right: case XK_KP_Right: return TeclaVentana::derecha;
        case XK_Up: case XK_KP_Up: return TeclaVentana::arriba;
        case XK_Down: case XK_KP_Down: return TeclaVentana::abajo;
        case XK_Page_Up: case XK_KP_Page_Up: return TeclaVentana::re_pag;
        case XK_Page_Down: case XK_KP_Page_Down: return TeclaVentana::av_pag;
        case XK_Home: case XK_KP_Home: return TeclaVentana::inicio;
        case XK_End: case XK_KP_End: return TeclaVentana::fin;
        case XK_Insert: case XK_KP_Insert: return TeclaVentana::insertar;
        case XK_Delete: case XK_KP_Delete: return TeclaVentana::suprimir;
        case XK_BackSpace: return TeclaVentana::retroceso;
        case XK_space: return TeclaVentana::espacio;
        case XK_Return: case XK_KP_Enter: return TeclaVentana::intro;
        case XK_Escape: return TeclaVentana::escape;
        case XK_a: case XK_A: return TeclaVentana::a;
        case XK_c: case XK_C: return TeclaVentana::c;
        case XK_v: case XK_V: return TeclaVentana::v;
        case XK_x: case XK_X: return TeclaVentana::x;
        case XK_y: case XK_Y: return TeclaVentana::y;
        case XK_z: case XK_Z: return TeclaVentana::z;
        default: return TeclaVentana::otra;
    }
}

// Owns the display connection and everything made on it. abrir must succeed before any other
// method is called; after that the usual cycle is esperar for events, lienzo for a buffer to draw
// in and presentar to show it.
class VentanaX11 final : public VentanaPixeles {
public:
    // Also runs after an abrir that failed halfway, so each resource is tested before it is
    // released. Whatever lives on the server goes before the connection is closed, and the input
    // context goes before the input method it came from.
    ~VentanaX11() override {
        soltar_imagen();
        for (Cursor c : cursores_)
            if (c) XFreeCursor(d_, c);
        if (xic_) XDestroyIC(xic_);
        if (xim_) XCloseIM(xim_);
        if (gc_) XFreeGC(d_, gc_);
        if (w_) XDestroyWindow(d_, w_);
        if (mapa_) XFreeColormap(d_, mapa_);
        if (d_) xlib::Cerrar{}(d_);
        if (despertador_ >= 0) ::close(despertador_);
    }

    nucleo::Resultado<void> abrir(const ConfigVentanaPixeles& c) {
        // The callback only notes whether the server offers MIT-SHM and accepts the display either
        // way. release() hands the connection over to d_, which the destructor closes.
        d_ = xlib::abrir(nullptr, [&](Display* x) {
                 int mayor = 0, menor = 0;
                 Bool pixmaps = False;
                 shm_ = XShmQueryVersion(x, &mayor, &menor, &pixmaps);
                 return true;
             }).release();
        if (!d_) return nucleo::fallo("no hay pantalla X donde abrir la ventana");
        // Non-blocking, so that esperar can drain it in a loop without getting stuck on the last
        // read.
        despertador_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (despertador_ < 0) return nucleo::fallo(std::strerror(errno));
        const int pantalla = DefaultScreen(d_);
        XVisualInfo info{};
        // The buffer's words are 0x00RRGGBB: a 24-bit TrueColor visual with those masks.
        if (!XMatchVisualInfo(d_, pantalla, 24, TrueColor, &info) || info.red_mask != 0xFF0000 || info.green_mask != 0xFF00 ||
            info.blue_mask != 0xFF)
            return nucleo::fallo("la pantalla X no tiene colores de 24 bits");
        visual_ = info.visual;
        escala_ = escala_de(d_);
        // The configured size is in unscaled units: 800 wide at a scale of 1.5 makes 1200 pixels.
        // At least 1, because X refuses a window with a zero side.
        ancho_ = std::max(1, static_cast<int>(std::lround(static_cast<float>(c.ancho) * escala_)));
        alto_ = std::max(1, static_cast<int>(std::lround(static_cast<float>(c.alto) * escala_)));
        const Window raiz = RootWindow(d_, pantalla);
        // The chosen visual may differ from the root window's. In that case the window needs a
        // colormap of its own and an explicit border pixel, or XCreateWindow fails with BadMatch.
        mapa_ = XCreateColormap(d_, raiz, visual_, AllocNone);
        XSetWindowAttributes a{};
        a.colormap = mapa_;
        // The server fills newly exposed areas with this colour until a frame is drawn over them.
        a.background_pixel = 0x0B0B0F;
        a.border_pixel = 0;
        a.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                       ButtonReleaseMask | PointerMotionMask | LeaveWindowMask | FocusChangeMask;
        w_ = XCreateWindow(d_, raiz, 0, 0, static_cast<unsigned>(ancho_), static_cast<unsigned>(alto_), 0, 24, InputOutput,
                           visual_, CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &a);
        if (!w_) return nucleo::fallo("no se pudo crear la ventana X");
        poner_titulo(c.titulo);
        XSizeHints* medidas = XAllocSizeHints();
        if (medidas) {
            // Equal minimum and maximum sizes are how a window manager is told that a window
            // cannot be resized. They use the pixel size already computed, while a configured
            // minimum still has to be scaled.
            if (!c.redimensionable) {
                medidas->flags = PMinSize | PMaxSize;
                medidas->min_width = medidas->max_width = ancho_;
                medidas->min_height = medidas->max_height = alto_;
            } else if (c.minimo) {
                medidas->flags = PMinSize;
                medidas->min_width = static_cast<int>(std::lround(static_cast<float>(c.minimo->first) * escala_));
                medidas->min_height = static_cast<int>(std::lround(static_cast<float>(c.minimo->second) * escala_));
            }
            XSetWMNormalHints(d_, w_, medidas);
            XFree(medidas);
        }
        XClassHint* clase = XAllocClassHint();
        if (clase) {
            // XClassHint wants writable strings, hence the local arrays. XSetClassHint sends their
            // content to the server, so they need not outlive this block.
            char nombre[] = "kestrun", grupo[] = "Vornelle Kestrun";
            clase->res_name = nombre;
            clase->res_class = grupo;
            XSetClassHint(d_, w_, clase);
            XFree(clase);
        }
        // Xlib takes items of format 32 as an array of long, even where long has 64 bits; passing
        // the address of an int would make it read past the value.
        const long pid = static_cast<long>(::getpid());
        XChangeProperty(d_, w_, XInternAtom(d_, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&pid), 1);
        borrar_ = XInternAtom(d_, "WM_DELETE_WINDOW", False);
        // Asks the window manager to send a message when the user closes the window, which
        // traducir turns into a cerrar event. Without it the manager may simply cut the
        // connection.
        XSetWMProtocols(d_, w_, &borrar_, 1);
        gc_ = XCreateGC(d_, w_, 0, nullptr);

        // Typed text through the input method, so dead keys and composed letters come whole.
        XSetLocaleModifiers("");
        xim_ = XOpenIM(d_, nullptr, nullptr, nullptr);
        if (xim_) {
            xic_ = XCreateIC(xim_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, w_, XNFocusWindow, w_,
                             nullptr);
            // The input method may need events the window did not ask for, so its mask is added to
            // ours. XGetICValues returns null on success.
            long filtro = 0;
            if (xic_ && !XGetICValues(xic_, XNFilterEvents, &filtro, nullptr))
                XSelectInput(d_, w_, a.event_mask | filtro);
        }
        // Mapped last, so the window manager finds the title, size limits and class already set
        // when it first handles the window.
        XMapWindow(d_, w_);
        XFlush(d_);
        return nucleo::hecho();
    }

    float escala() override { return escala_; }
    // In pixels, as of the last ConfigureNotify that esperar translated; a resize still in the
    // queue is not seen here.
    std::pair<int, int> tamano() override { return {ancho_, alto_}; }

    // Waits until there is an X event, a call to despertar or the end of the limit, then returns
    // everything queued. No limit waits for ever and a zero or negative one only polls. The result
    // can be empty, either on a timeout or when the events that came produce nothing for the
    // caller.
    std::vector<EventoPixeles> esperar(std::optional<std::chrono::nanoseconds> limite) override {
        std::vector<EventoPixeles> r;
        XFlush(d_);
        // Xlib may already have read events from the socket into its own queue. The socket would
        // then look quiet and ppoll would sleep with events waiting, so the queue is checked
        // first. A wake-up that arrives meanwhile stays in the eventfd for a later call.
        if (!XPending(d_)) {
            pollfd p[2] = {{ConnectionNumber(d_), POLLIN, 0}, {despertador_, POLLIN, 0}};
            timespec t{};
            if (limite) {
                const auto ns = std::max<std::int64_t>(0, limite->count());
                t.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
                t.tv_nsec = static_cast<long>(ns % 1'000'000'000);
            }
            int n;
            do n = ::ppoll(p, 2, limite ? &t : nullptr, nullptr);
            while (n < 0 && errno == EINTR);
            if (n > 0 && (p[1].revents & POLLIN)) {
                std::uint64_t cuenta = 0;
                // One read returns the whole count and sets it back to zero, so several calls to
                // despertar before this point give a single despertado event. The next read fails
                // because the descriptor is non-blocking, which ends the loop.
                while (::read(despertador_, &cuenta, sizeof cuenta) > 0) {}
                EventoPixeles e;
                e.tipo = EventoPixeles::Tipo::despertado;
                r.push_back(e);
            }
        }
        while (XPending(d_)) {
            XEvent ev;
            XNextEvent(d_, &ev);
            // Events the input method takes for itself, such as a dead key waiting for its letter,
            // must not be translated as well.
            if (XFilterEvent(&ev, None)) continue;
            traducir(ev, r);
        }
        return r;
    }

    // Touches only the eventfd and no Xlib state, so it can interrupt a wait from another thread.
    // A write that fails because the counter is full loses nothing: the descriptor is readable
    // already.
    void despertar() override {
        const std::uint64_t uno = 1;
        [[maybe_unused]] auto n = ::write(despertador_, &uno, sizeof uno);
    }

    // Returns ancho * alto words, row after row without padding, or null when a side is not
    // positive or no image could be made. The same size gives the same buffer with its content
    // kept; another size frees the old one, so earlier pointers must not be used after the call.
    std::uint32_t* lienzo(int ancho, int alto) override {
        if (ancho <= 0 || alto <= 0) return nullptr;
        if (imagen_ && ancho == ancho_img_ && alto == alto_img_) return reinterpret_cast<std::uint32_t*>(imagen_->data);
        soltar_imagen();
        if (shm_ && crear_compartida(ancho, alto)) return reinterpret_cast<std::uint32_t*>(imagen_->data);
        // Once sharing is unavailable or has failed, it is not tried again for this window; later
        // sizes go straight to ordinary memory.
        shm_ = false;
        memoria_.assign(static_cast<std::size_t>(ancho) * static_cast<std::size_t>(alto), 0);
        imagen_ = XCreateImage(d_, visual_, 24, ZPixmap, 0, reinterpret_cast<char*>(memoria_.data()), static_cast<unsigned>(ancho),
                               static_cast<unsigned>(alto), 32, ancho * 4);
        if (!imagen_) return nullptr;
        ancho_img_ = ancho;
        alto_img_ = alto;
        return memoria_.data();
    }

    // Draws the whole image at the window's top left corner. Its size is that of the last lienzo
    // call, which can differ from the window's until the caller asks for a new buffer.
    void presentar() override {
        if (!imagen_) return;
        if (compartida_) {
            XShmPutImage(d_, w_, gc_, imagen_, 0, 0, 0, 0, static_cast<unsigned>(ancho_img_), static_cast<unsigned>(alto_img_), False);
            // The server reads the shared buffer when it gets to the request: the next frame
            // writes it only after that.
            XSync(d_, False);
        } else {
            XPutImage(d_, w_, gc_, imagen_, 0, 0, 0, 0, static_cast<unsigned>(ancho_img_), static_cast<unsigned>(alto_img_));
            XFlush(d_);
        }
    }

    void poner_cursor(CursorVentana c) override {
        if (c == cursor_) return;
        cursor_ = c;
        const auto i = static_cast<std::size_t>(c);
        // Each cursor is made the first time it is asked for and kept until the destructor. The
        // enum value is the index both here and in kFormas, so the order of CursorVentana and of
        // that table must change together.
        if (!cursores_[i]) {
            if (c == CursorVentana::oculto) {
                char vacio = 0;
                XColor negro{};
                // The single zero bit serves as both shape and mask, and a zero mask bit is
                // transparent, so nothing is drawn. The server keeps what the cursor needs, so the
                // pixmap can be freed at once.
                Pixmap p = XCreateBitmapFromData(d_, w_, &vacio, 1, 1);
                cursores_[i] = XCreatePixmapCursor(d_, p, p, &negro, &negro, 0, 0);
                XFreePixmap(d_, p);
            } else {
                static constexpr unsigned kFormas[] = {XC_left_ptr, XC_xterm, XC_hand2, XC_fleur, XC_sb_v_double_arrow,
                                                       XC_sb_h_double_arrow, XC_bottom_left_corner, XC_bottom_right_corner,
                                                       XC_X_cursor};
                cursores_[i] = XCreateFontCursor(d_, kFormas[i]);
            }
        }
        XDefineCursor(d_, w_, cursores_[i]);
    }

private:
    // Sets the UTF-8 property that current window managers read and also the older WM_NAME. A
    // positive result from the conversion only counts characters it could not convert, so the
    // property is still usable; a negative one is a failure.
    void poner_titulo(const std::string& titulo) {
        XChangeProperty(d_, w_, XInternAtom(d_, "_NET_WM_NAME", False), XInternAtom(d_, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(titulo.data()), static_cast<int>(titulo.size()));
        XTextProperty p{};
        char* lista[] = {const_cast<char*>(titulo.c_str())};
        if (Xutf8TextListToTextProperty(d_, lista, 1, XUTF8StringStyle, &p) >= 0) {
            XSetWMName(d_, w_, &p);
            XFree(p.value);
        }
    }

    // Makes an image whose pixels live in a System V segment attached by both this process and the
    // server. Each failure path undoes what was done so far and leaves imagen_ null, which lets
    // lienzo go on with ordinary memory.
    bool crear_compartida(int ancho, int alto) {
        imagen_ = XShmCreateImage(d_, visual_, 24, ZPixmap, nullptr, &segmento_, static_cast<unsigned>(ancho), static_cast<unsigned>(alto));
        if (!imagen_) return false;
        // Callers write 32-bit words with rows exactly ancho words apart. A server that pads rows
        // or packs pixels otherwise would show a skewed picture, so its layout is refused.
        if (imagen_->bytes_per_line != ancho * 4 || imagen_->bits_per_pixel != 32) {
            XDestroyImage(imagen_);
            imagen_ = nullptr;
            return false;
        }
        segmento_.shmid = ::shmget(IPC_PRIVATE, static_cast<std::size_t>(imagen_->bytes_per_line) * static_cast<std::size_t>(alto),
                                   IPC_CREAT | 0600);
        if (segmento_.shmid < 0) {
            XDestroyImage(imagen_);
            imagen_ = nullptr;
            return false;
        }
        segmento_.shmaddr = imagen_->data = static_cast<char*>(::shmat(segmento_.shmid, nullptr, 0));
        segmento_.readOnly = False;
        auto anterior = XSetErrorHandler(al_error);
        error_x = false;
        const bool unida = segmento_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(d_, &segmento_);
        // XShmAttach only queues the request, so its return value does not tell whether the server
        // managed to attach. The round trip brings any error in while al_error is still installed.
        XSync(d_, False);
        XSetErrorHandler(anterior);
        // Marked for removal at once: the segment goes when both sides have let it go, whatever
        // way this process ends.
        ::shmctl(segmento_.shmid, IPC_RMID, nullptr);
        if (!unida || error_x) {
            if (segmento_.shmaddr != reinterpret_cast<char*>(-1)) ::shmdt(segmento_.shmaddr);
            // The pixels were not allocated by Xlib, and XDestroyImage would try to free them if
            // the pointer were left in place.
            imagen_->data = nullptr;
            XDestroyImage(imagen_);
            imagen_ = nullptr;
            return false;
        }
        compartida_ = true;
        ancho_img_ = ancho;
        alto_img_ = alto;
        return true;
    }

    // Ends the life of the current buffer, whichever kind it is. It does nothing without an image,
    // so the destructor and lienzo can call it at any time.
    void soltar_imagen() {
        if (!imagen_) return;
        if (compartida_) {
            XShmDetach(d_, &segmento_);
            // Makes sure the server has handled the detach, and any drawing queued before it,
            // before this side lets the segment go.
            XSync(d_, False);
            ::shmdt(segmento_.shmaddr);
            compartida_ = false;
        }
        imagen_->data = nullptr;  // the buffer is this object's, not Xlib's to free
        XDestroyImage(imagen_);
        imagen_ = nullptr;
        memoria_.clear();
    }

    // X reports the modifiers as they were just before the event: pressing Control itself arrives
    // without ctrl, and releasing it arrives with ctrl set. Mod1 and Mod4 are where Alt and Super
    // sit by convention.
    static void modificadores(unsigned estado, EventoPixeles& e) {
        e.ctrl = estado & ControlMask;
        e.mayus = estado & ShiftMask;
        e.alt = estado & Mod1Mask;
        e.super = estado & Mod4Mask;
    }

    // Turns one X event into zero, one or two events for the caller, added to r in order. It also
    // keeps the stored window size and the input context's focus up to date.
    void traducir(XEvent& ev, std::vector<EventoPixeles>& r) {
        EventoPixeles e;
        switch (ev.type) {
            case Expose:
                // The count says how many Expose events of the same series still follow. Only the
                // last one asks for a redraw, since presentar repaints the whole image anyway.
                if (ev.xexpose.count == 0) {
                    e.tipo = EventoPixeles::Tipo::redibujar;
                    r.push_back(e);
                }
                return;
            case ConfigureNotify:
                // ConfigureNotify also comes when the window is only moved, so an unchanged size
                // is ignored.
                if (ev.xconfigure.width != ancho_ || ev.xconfigure.height != alto_) {
                    ancho_ = ev.xconfigure.width;
                    alto_ = ev.xconfigure.height;
                    e.tipo = EventoPixeles::Tipo::tamano;
                    e.ancho = ancho_;
                    e.alto = alto_;
                    r.push_back(e);
                }
                return;
            case ClientMessage:
                if (static_cast<Atom>(ev.xclient.data.l[0]) == borrar_) {
                    e.tipo = EventoPixeles::Tipo::cerrar;
                    r.push_back(e);
                }
                return;
            case MotionNotify:
                e.tipo = EventoPixeles::Tipo::puntero;
                e.x = static_cast<float>(ev.xmotion.x);
                e.y = static_cast<float>(ev.xmotion.y);
                r.push_back(e);
                return;
            case LeaveNotify:
                e.tipo = EventoPixeles::Tipo::fuera;
                r.push_back(e);
                return;
            case FocusIn:
            case FocusOut:
                // The input context has to be told about focus, or composition would not follow
                // the window.
                if (xic_) (ev.type == FocusIn ? XSetICFocus : XUnsetICFocus)(xic_);
                e.tipo = EventoPixeles::Tipo::foco;
                e.pulsado = ev.type == FocusIn;
                r.push_back(e);
                return;
            case ButtonPress:
            case ButtonRelease: {
                const unsigned b = ev.xbutton.button;
                modificadores(ev.xbutton.state, e);
                e.x = static_cast<float>(ev.xbutton.x);
                e.y = static_cast<float>(ev.xbutton.y);
                // X sends the wheel as buttons 4 to 7, with a press and a release for each notch;
                // the release is dropped so that a notch counts once. Here x and y carry the step
                // and not the pointer position: button 4 gives y = 1, button 7 gives x = -1.
                if (b >= 4 && b <= 7) {
                    if (ev.type == ButtonRelease) return;
                    e.tipo = EventoPixeles::Tipo::rueda;
                    e.x = b == 6 ? 1.0f : b == 7 ? -1.0f : 0.0f;
                    e.y = b == 4 ? 1.0f : b == 5 ? -1.0f : 0.0f;
                    r.push_back(e);
                    return;
                }
                if (b < 1 || b > 3) return;
                e.tipo = EventoPixeles::Tipo::boton;
                // X numbers left, middle and right as 1, 2 and 3; the event uses 0 for left, 1 for
                // right and 2 for middle.
                e.boton = b == 1 ? 0 : b == 3 ? 1 : 2;
                e.pulsado = ev.type == ButtonPress;
                r.push_back(e);
                return;
            }
            case KeyPress:
            case KeyRelease: {
                modificadores(ev.xkey.state, e);
                KeySym k = NoSymbol;
                std::string texto;
                if (ev.type == KeyPress) {
                    char buf[64];
                    Status estado = 0;
                    int n = 0;
                    if (xic_) {
                        n = Xutf8LookupString(xic_, &ev.xkey, buf, sizeof buf - 1, &k, &estado);
                        // Only these two states mean that buf holds text. With XLookupChars alone
                        // there is no keysym, as when composed text is committed, so k is cleared
                        // and only the text event goes out.
                        if (estado != XLookupChars && estado != XLookupBoth) n = 0;
                        if (estado == XLookupChars) k = NoSymbol;
                    } else {
                        n = XLookupString(&ev.xkey, buf, sizeof buf - 1, &k, nullptr);
                    }
                    if (n > 0) texto.assign(buf, static_cast<std::size_t>(n));
                } else {
                    // Xutf8LookupString is defined for presses only. Index 0 gives the keysym
                    // without Shift.
                    k = XLookupKeysym(&ev.xkey, 0);
                }
                e.tipo = EventoPixeles::Tipo::tecla;
                e.tecla = tecla_de(k);
                e.pulsado = ev.type == KeyPress;
                // A press of Q adds a tecla event with otra and then a texto event with "q". With
                // Control held only the first is sent, so shortcuts do not type letters.
                if (k != NoSymbol) r.push_back(e);
                // Control characters are keys, not text.
                if (!texto.empty() && static_cast<unsigned char>(texto[0]) >= 0x20 && texto[0] != 0x7F && !e.ctrl) {
                    EventoPixeles t;
                    t.tipo = EventoPixeles::Tipo::texto;
                    t.texto = std::move(texto);
                    r.push_back(t);
                }
                return;
            }
            default:
                return;
        }
    }

    Display* d_ = nullptr;
    Window w_ = 0;
    Colormap mapa_ = 0;
    Visual* visual_ = nullptr;
    GC gc_ = nullptr;
    Atom borrar_ = 0;
    XIM xim_ = nullptr;
    XIC xic_ = nullptr;
    int despertador_ = -1;
    float escala_ = 1.0f;
    int ancho_ = 0, alto_ = 0;
    // shm_ says whether sharing is still worth trying; compartida_ says whether the current image
    // is shared, which decides how it is shown and released.
    bool shm_ = false, compartida_ = false;
    XShmSegmentInfo segmento_{};
    XImage* imagen_ = nullptr;
    // Holds the pixels only when they are not shared. imagen_ points into it, so it must not be
    // resized while that image exists.
    std::vector<std::uint32_t> memoria_;
    int ancho_img_ = 0, alto_img_ = 0;
    std::array<Cursor, 10> cursores_{};
    CursorVentana cursor_ = CursorVentana::flecha;
};

}  // namespace

nucleo::Resultado<std::unique_ptr<VentanaPixeles>> abrir_ventana_pixeles(const ConfigVentanaPixeles& c) {
    auto v = std::make_unique<VentanaX11>();
    // On failure v goes out of scope here, and its destructor releases whatever abrir had already
    // obtained.
    if (auto r = v->abrir(c); !r) return r.error();
    return std::unique_ptr<VentanaPixeles>(std::move(v));
}

}  // namespace plataforma
