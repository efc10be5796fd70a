/*
 * Runs one capture thread per requested camera and hands the newest picture to whoever draws the
 * scene. Drawing drives everything: each pedir_camara call renews the request and returns the last
 * picture, and a camera that nobody asks for stops by itself. hilo_camara opens the device,
 * capturar reads and converts frames while guardia_camara watches it from a second thread, and
 * after a failure esperar_reintento pauses before the next try. The entries, pictures and errors
 * are shared under the list's mutex, and an entry is matched by name and id together.
 */
#include "replay/camaras_escena.hpp"

#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdlib>
#include <mutex>

#include "idioma/idioma.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/reloj.hpp"
#include "nucleo/tareas.hpp"
#include "replay/estado.hpp"
#include "replay/registro.hpp"

namespace replay::escena {

namespace {

using namespace std::chrono_literals;
using plataforma::CausaCamara;
using plataforma::CuadroCamara;
using plataforma::FalloCamara;
using plataforma::FormatoCamara;
using plataforma::LecturaCamara;
using Mono = nucleo::reloj::Mono;

constexpr auto kVigente = 1500ms;   // wanted while requested this recently
constexpr auto kCaducada = 6000ms;  // removed by the next request from this age on
constexpr auto kReintento = 4000ms;
// Step of both the watchdog's checks and the retry wait, so a request that lapses is noticed about
// this much later.
constexpr auto kSondeo = 300ms;
constexpr auto kSinImagenes = 8000ms;

}  // namespace

struct EntradaCamara {
    std::string nombre;
    // Kept with its template: the live page reads it in the language of each reading.
    std::optional<nucleo::Fallo> error;
    // Time of the last request; its age decides whether the thread goes on, the error is shown and
    // the entry is kept.
    Mono::time_point pedida;
    // Taken from the list's counter and never reused, so a thread from an earlier entry of the
    // same name cannot touch the new one.
    std::uint64_t id = 0;
    std::shared_ptr<const FotoCamara> imagen;
};

// Its threads get the list itself and do not keep the application alive: the list stops and waits
// for them when the recorder's state ends.
struct ListaCamaras {
    std::mutex m;
    std::vector<EntradaCamara> entradas;
    std::uint64_t contador = 0;
    std::vector<nucleo::Hilo> hilos;
    // Raised by reprobar_camaras; a waiting thread that sees it change retries at once.
    std::atomic<std::uint64_t> reintentos{0};
    ~ListaCamaras() {
        // The handles are moved out under the lock but ended without it. The threads take m
        // themselves, so waiting for them while holding it would deadlock.
        std::vector<nucleo::Hilo> fin;
        {
            std::lock_guard g(m);
            fin = std::move(hilos);
        }
        fin.clear();
    }
};

std::shared_ptr<ListaCamaras> crear_lista_camaras() { return std::make_shared<ListaCamaras>(); }

namespace {

// The caller must hold l.m, and the pointer is good only while it does: a change to entradas may
// move or erase the entry.
EntradaCamara* buscar(ListaCamaras& l, const std::string& nombre, std::uint64_t id) {
    for (auto& e : l.entradas)
        if (e.nombre == nombre && e.id == id) return &e;
    return nullptr;
}

// False both for a lapsed request and for an entry replaced under a new id; either one ends the
// thread that asks.
bool camara_pedida(ListaCamaras& l, const std::string& nombre, std::uint64_t id) {
    std::lock_guard g(l.m);
    const auto* e = buscar(l, nombre, id);
    return e && nucleo::reloj::monotono() - e->pedida < kVigente;
}

void anotar_error_camara(ListaCamaras& l, const std::string& nombre, std::uint64_t id, std::optional<nucleo::Fallo> error) {
    bool cambio = false;
    {
        std::lock_guard g(l.m);
        if (auto* e = buscar(l, nombre, id); e && e->error != error) {
            e->error = std::move(error);
            cambio = true;
        }
    }
    // The notice goes out after the lock is released, and only on a real change, so a camera
    // failing the same way at each retry does not refresh the interface each time.
    if (cambio) avisar_interfaz();
}

nucleo::Fallo nuestro(const char* frase) { return nucleo::fallo_traducible(frase, {}); }

// A device's failure as the user reads it: our sentence, with the detail after it (the system's
// words as given, ours through the tables).
nucleo::Fallo fallo_camara(const FalloCamara& f) {
    if (f.causa == CausaCamara::Denegada) return nuestro("El sistema no deja usar la cámara: tu usuario no tiene permiso para abrirla.");
    return nucleo::fallo_traducible("{frase} ({detalle})", {},
                                    {{"frase", nuestro("No se puede encender la cámara: puede que otro programa la esté usando")},
                                     {"detalle", nucleo::fallo(f.texto)}});
}

// The log gets the device's own words on every failure. The user sees texto when given, else the
// sentence derived from the cause.
void anotar_fallo(ListaCamaras& l, const std::string& nombre, std::uint64_t id, const FalloCamara& f,
                  std::optional<nucleo::Fallo> texto = {}) {
    const std::string linea = "cámara: " + f.texto;
    nucleo::diag("replayvyr", "{}", linea);
    registrar(linea);
    anotar_error_camara(l, nombre, id, texto ? std::move(texto) : fallo_camara(f));
}

// Only a capture node that the system lists is ever opened: the id comes from the page.
std::variant<std::unique_ptr<plataforma::DispositivoCamara>, FalloCamara> abrir(const std::string& nombre) {
    const auto c = plataforma::camaras();
    auto l = c->listar();
    if (!l) return FalloCamara{CausaCamara::Otra, l.mensaje()};
    const bool listada = std::any_of(l->begin(), l->end(), [&](const auto& d) { return d.enlace && *d.enlace == nombre; });
    if (!listada) return FalloCamara{CausaCamara::Otra, "no está en la lista de cámaras"};
    return c->abrir(nombre);
}

// Shared between one capture and its watchdog. parar is set by the capture to end the watchdog;
// ultimo_ms is the last picture's time, counted from the start of the capture; parada tells the
// capture that the device was closed for sending no pictures.
struct Guardia {
    std::atomic<bool> parar{false};
    std::atomic<std::int64_t> ultimo_ms{0};
    std::atomic<bool> parada{false};
};

std::int64_t ms_desde(Mono::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(nucleo::reloj::monotono() - t).count();
}

// Covers the case where leer blocks and the capture loop cannot check anything: closing the device
// from here makes the read end with a failure. Whichever way this function ends, it closes the
// device.
void guardia_camara(std::stop_token fin, ListaCamaras& l, const std::string& nombre, std::uint64_t id, Mono::time_point inicio,
                    plataforma::DispositivoCamara& d, Guardia& s) {
    while (!s.parar.load()) {
        if (!nucleo::reloj::esperar(fin, kSondeo)) break;
        if (s.parar.load()) break;
        // ultimo_ms starts at 0, so the first picture gets the same allowance as later ones. With
        // the last picture at 2,000 ms, a check at 10,100 ms sees a gap of 8,100 and closes the
        // device.
        const std::int64_t hueco = ms_desde(inicio) - s.ultimo_ms.load();
        const bool parada = hueco > kSinImagenes.count();
        if (parada || !camara_pedida(l, nombre, id)) {
            // Set before closing, because capturar reads it as soon as the closed device makes
            // leer fail.
            s.parada = parada;
            d.cerrar();
            return;
        }
    }
    d.cerrar();
}

// Ends at the first of four things: the pause is over, the request lapses, reprobar_camaras is
// called, or the thread is told to stop.
void esperar_reintento(std::stop_token fin, ListaCamaras& l, const std::string& nombre, std::uint64_t id) {
    const auto reintento = l.reintentos.load();
    const auto desde = nucleo::reloj::monotono();
    while (camara_pedida(l, nombre, id) && nucleo::reloj::monotono() - desde < kReintento && l.reintentos.load() == reintento) {
        if (!nucleo::reloj::esperar(fin, kSondeo)) return;
    }
}

void capturar(std::stop_token fin, ListaCamaras& l, const std::string& nombre, std::uint64_t id,
              plataforma::DispositivoCamara& d) {
    const auto formatos = d.formatos();
    const auto i = elegir_formato(formatos);
    if (!i) {
        anotar_fallo(l, nombre, id, {CausaCamara::Otra, "ningún formato que se pueda leer"});
        return;
    }
    auto empezado = d.empezar(formatos[*i]);
    if (auto* f = std::get_if<FalloCamara>(&empezado)) {
        anotar_fallo(l, nombre, id, *f);
        return;
    }
    // The device has started, so the error of an earlier try is withdrawn.
    anotar_error_camara(l, nombre, id, std::nullopt);
    // Declared before the watchdog's thread, which holds a reference to it, so it is destroyed
    // after that thread's handle.
    Guardia s;
    const auto inicio = nucleo::reloj::monotono();
    auto guardia = nucleo::Hilo::de_pieza("replay-camara-guardia",
                                          [&](std::stop_token t) { guardia_camara(t, l, nombre, id, inicio, d, s); });
    std::vector<std::uint8_t> repuesto;
    std::uint64_t numero = 0;
    while (!fin.stop_requested() && camara_pedida(l, nombre, id)) {
        const LecturaCamara r = d.leer();
        if (r.tipo == LecturaCamara::Tipo::Fallo) {
            // Closed by the watchdog because nobody wants it, or the application is ending.
            if (fin.stop_requested() || !camara_pedida(l, nombre, id)) break;
            if (s.parada.load()) {
                anotar_fallo(l, nombre, id, r.fallo, nuestro("La cámara ha dejado de mandar imágenes"));
            } else if (r.fallo.causa == CausaCamara::Desconectada) {
                anotar_fallo(l, nombre, id, r.fallo, nuestro("Se ha desconectado la cámara"));
            } else {
                anotar_fallo(l, nombre, id, r.fallo);
            }
            break;
        }
        if (r.tipo == LecturaCamara::Tipo::Nada) continue;
        // Noted before the conversion: a frame that cannot be converted still shows that the
        // device is sending, and does not trip the watchdog.
        s.ultimo_ms = ms_desde(inicio);
        if (!convertir_cuadro(r.cuadro, repuesto)) continue;  // a short or broken frame is dropped
        auto foto = std::make_shared<FotoCamara>();
        foto->pixeles = std::move(repuesto);
        repuesto.clear();
        foto->numero = ++numero;
        foto->ancho = r.cuadro.ancho;
        foto->alto = r.cuadro.alto;
        // Lives outside the locked block, so an old picture that is freed is not freed under the
        // lock.
        std::shared_ptr<const FotoCamara> vieja;
        {
            std::lock_guard g(l.m);
            if (auto* e = buscar(l, nombre, id)) {
                vieja = std::move(e->imagen);
                e->imagen = std::move(foto);
            }
        }
        // The replaced frame's buffer is reused once nobody draws it any more.
        if (vieja && vieja.use_count() == 1) repuesto = std::move(const_cast<FotoCamara&>(*vieja).pixeles);
    }
    // The watchdog is ended before l.m is taken, since it takes that mutex itself in
    // camara_pedida.
    s.parar = true;
    guardia.parar();
    std::lock_guard g(l.m);
    // Without this the drawing would keep showing the last frame of a capture that has ended.
    if (auto* e = buscar(l, nombre, id)) e->imagen.reset();
}

void hilo_camara(std::stop_token fin, ListaCamaras& l, const std::string& nombre, std::uint64_t id) {
    while (!fin.stop_requested() && camara_pedida(l, nombre, id)) {
        auto abierta = abrir(nombre);
        if (auto* f = std::get_if<FalloCamara>(&abierta)) {
            // Whatever stops a device from opening reads as an opening failure; only a running
            // capture can be unplugged.
            FalloCamara g = *f;
            if (g.causa == CausaCamara::Desconectada) g.causa = CausaCamara::Otra;
            anotar_fallo(l, nombre, id, g);
        } else {
            auto d = std::move(std::get<0>(abierta));
            // The device belongs to this block and is released before the wait below, so it is not
            // held between tries.
            capturar(fin, l, nombre, id, *d);
        }
        esperar_reintento(fin, l, nombre, id);
    }
}

// ---- frame conversion ----

std::uint8_t recorte(int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

// Four bytes, Y0 U Y1 V, make two pixels that share their colour. Source rows are paso bytes
// apart, while the destination is packed at w * 4. With an odd width the last group writes one
// pixel and its second Y is ignored.
void yuyv_a_bgra(const std::uint8_t* origen, std::uint32_t paso, std::uint32_t w, std::uint32_t h, std::uint8_t* destino) {
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t* s = origen + std::size_t(y) * paso;
        std::uint8_t* d = destino + std::size_t(y) * w * 4;
        for (std::uint32_t x = 0; x + 1 < w + 1; x += 2) {
            const int u = s[1] - 128, v = s[3] - 128;
            // BT.601 limited range, in fixed point.
            const int rv = 409 * v, gu = -100 * u, gv = -208 * v, bu = 516 * u;
            for (int k = 0; k < 2 && x + k < w; ++k) {
                // Y = 16 gives 128 >> 8 = 0, black, and Y = 235 gives (298 * 219 + 128) >> 8 =
                // 255, white. Values beyond that range, or pushed out by colour, are clamped by
                // recorte.
                const int c = 298 * (s[k * 2] - 16) + 128;
                d[0] = recorte((c + bu) >> 8);
                d[1] = recorte((c + gu + gv) >> 8);
                d[2] = recorte((c + rv) >> 8);
                d[3] = 255;
                d += 4;
            }
            s += 4;
        }
    }
}

// base must stay the first member: libjpeg hands back a pointer to it, and salir_jpeg casts that
// to the whole struct.
struct ErrorJpeg {
    jpeg_error_mgr base;
    std::jmp_buf salto;
};

// libjpeg's error_exit must not return, and its default ends the process; jumping back turns a
// broken frame into a false result.
[[noreturn]] void salir_jpeg(j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorJpeg*>(c->err)->salto, 1); }
void callar_jpeg(j_common_ptr, int) {}

bool mjpg_a_bgra(const CuadroCamara& c, std::vector<std::uint8_t>& bgra) {
    jpeg_decompress_struct d;
    ErrorJpeg e;
    d.err = jpeg_std_error(&e.base);
    e.base.error_exit = salir_jpeg;
    e.base.emit_message = callar_jpeg;
    std::vector<std::uint8_t> salida;
    // Set before jpeg_create_decompress, as even that call may report an error through salir_jpeg.
    if (setjmp(e.salto)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, c.datos, static_cast<unsigned long>(c.bytes));
    // The output buffer and its row offsets are sized from the frame's stated size, so a picture
    // whose header says otherwise is refused before decoding.
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK || d.image_width != c.ancho || d.image_height != c.alto) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    d.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&d);
    salida.resize(std::size_t(c.ancho) * c.alto * 4);
    while (d.output_scanline < d.output_height) {
        JSAMPROW fila = salida.data() + std::size_t(d.output_scanline) * c.ancho * 4;
        jpeg_read_scanlines(&d, &fila, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    bgra = std::move(salida);
    return true;
}

}  // namespace

// Higher is better, and 0 is the best possible. YUYV at 30 fps scores 0 for 1280x720 and -614 for
// 640x480; the same 1280x720 as MJPG scores -300, but as YUYV at 10 fps -5,000. So a smooth small
// picture beats a slow large one.
int puntuar_formato(const FormatoCamara& f) {
    // A device may report any 32-bit size: the area is unsigned, and its distance from the aim
    // is taken on the side it lies, so nothing here can overflow.
    const std::uint64_t area = std::uint64_t(f.ancho) * f.alto;
    // A rate given as 0/0 is taken as unknown and counted as 30, so it is not penalised.
    const double fps = f.fps_num == 0 && f.fps_den == 0 ? 30.0 : double(f.fps_num) / std::max<std::uint32_t>(f.fps_den, 1);
    const std::uint64_t distancia = area > 921'600 ? area - 921'600 : 921'600 - area;
    std::int64_t p = -static_cast<std::int64_t>(std::min<std::uint64_t>(distancia / 1000, 1'000'000'000));
    if (area > 2'073'600) p -= 10'000;
    if (fps < 23) p -= 5'000;
    else if (fps > 31) p -= 200;
    if (f.codigo == plataforma::kMjpg) p -= 300;
    return static_cast<int>(std::max<std::int64_t>(p, -1'000'000'000));
}

std::optional<std::size_t> elegir_formato(const std::vector<FormatoCamara>& lista) {
    std::optional<std::size_t> mejor;
    int puntos = 0;
    for (std::size_t i = 0; i < lista.size(); ++i) {
        const auto& f = lista[i];
        if (f.codigo != plataforma::kYuyv && f.codigo != plataforma::kMjpg) continue;
        // The same size limits as convertir_cuadro, so a format is not chosen whose frames would
        // all be refused.
        if (f.ancho == 0 || f.alto == 0 || f.ancho > kLadoMaximoCuadro || f.alto > kLadoMaximoCuadro) continue;
        const int p = puntuar_formato(f);
        // Strictly greater, so among equal scores the first one listed stays.
        if (!mejor || p > puntos) {
            mejor = i;
            puntos = p;
        }
    }
    return mejor;
}

bool convertir_cuadro(const CuadroCamara& c, std::vector<std::uint8_t>& bgra) {
    if (c.ancho == 0 || c.alto == 0 || c.ancho > kLadoMaximoCuadro || c.alto > kLadoMaximoCuadro || !c.datos) return false;
    if (c.codigo == plataforma::kMjpg) return mjpg_a_bgra(c, bgra);
    if (c.codigo != plataforma::kYuyv) return false;
    // An odd width still occupies a whole four-byte group at the end of the row: 641 pixels need
    // 642 * 2 = 1,284 bytes.
    const std::size_t fila = std::size_t(c.ancho + (c.ancho & 1)) * 2;
    if (c.paso < fila) return false;
    // The last row needs only its own pixels, not the whole pitch.
    if (c.bytes < std::size_t(c.alto - 1) * c.paso + fila) return false;
    // When the buffer comes back from an earlier frame of the same size, this allocates nothing.
    bgra.resize(std::size_t(c.ancho) * c.alto * 4);
    yuyv_a_bgra(c.datos, c.paso, c.ancho, c.alto, bgra.data());
    return true;
}

std::string mensaje_error_camara(const FalloCamara& f) { return idioma::motivo(fallo_camara(f)); }

// Never waits for the device: it returns the newest picture, or null until the first one arrives.
// It must be called again within kVigente to keep the camera running.
std::shared_ptr<const FotoCamara> pedir_camara(ListaCamaras& l, const std::string& nombre) {
    std::lock_guard g(l.m);
    const auto ahora = nucleo::reloj::monotono();
    std::erase_if(l.entradas, [&](const EntradaCamara& e) { return ahora - e.pedida >= kCaducada; });
    for (auto& e : l.entradas) {
        if (e.nombre == nombre && ahora - e.pedida < kVigente) {
            e.pedida = ahora;
            return e.imagen;
        }
    }
    // An entry of this name that is still here has lapsed. It is replaced, not renewed, so that
    // its old thread, which may already be stopping, finds its id gone and ends, while a new
    // thread serves the new id.
    std::erase_if(l.entradas, [&](const EntradaCamara& e) { return e.nombre == nombre; });
    const std::uint64_t id = ++l.contador;
    l.entradas.push_back({nombre, std::nullopt, ahora, id, nullptr});
    // Handles of finished threads are dropped here, or the list would grow with each restart of a
    // camera.
    std::erase_if(l.hilos, [](const nucleo::Hilo& h) { return !h.en_marcha(); });
    try {
        // The thread keeps its own copy of the name and id but only a reference to the list, whose
        // destructor therefore has to end it first.
        l.hilos.push_back(nucleo::Hilo::de_pieza(
            "replay-camara", [&l, nombre, id](std::stop_token t) { hilo_camara(t, l, nombre, id); }));
    } catch (const std::system_error&) {
        l.entradas.back().error = nuestro("No se puede encender la cámara: puede que otro programa la esté usando");
    }
    return nullptr;
}

void reprobar_camaras(ListaCamaras& l) { ++l.reintentos; }

std::vector<std::pair<std::string, std::string>> errores_camaras(ListaCamaras& l) {
    std::vector<std::pair<std::string, std::string>> r;
    std::lock_guard g(l.m);
    const auto ahora = nucleo::reloj::monotono();
    // An error whose request has lapsed is left out, though its entry may remain until a later
    // pedir_camara call removes it.
    for (const auto& e : l.entradas)
        if (e.error && ahora - e.pedida < kVigente) r.emplace_back(e.nombre, idioma::motivo(*e.error));
    return r;
}

// Lists lapsed entries too, as long as they have not been removed.
std::vector<std::pair<std::string, std::uint64_t>> camaras_en_lista(ListaCamaras& l) {
    std::vector<std::pair<std::string, std::uint64_t>> r;
    std::lock_guard g(l.m);
    for (const auto& e : l.entradas) r.emplace_back(e.nombre, e.id);
    return r;
}

}  // namespace replay::escena
