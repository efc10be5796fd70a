/*
 * Takes the interface process from its arguments to the closing of its window. The arguments
 * choose the language, the window and which of two screens is shown. A reader thread turns input
 * lines into changes of the shared state and asks for a repaint; the starting thread paints the
 * chosen screen, which copies that state under the same mutex. The end of the input sets `cerrar`,
 * which the screens answer by closing the window. Local objects are destroyed in the reverse order
 * of their making, so `arrancar` first detaches the screen and the wake-up call.
 */
#include "potato_ui/interfaz.hpp"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <csignal>

#include "idioma/idioma.hpp"
#include "nucleo/descriptor.hpp"
#include "nucleo/diag.hpp"
#include "nucleo/json.hpp"
#include "nucleo/tareas.hpp"
#include "pintar_cpu/gui.hpp"
#include "pintar_cpu/pintor.hpp"
#include "potato_ui/pantallas.hpp"

namespace potato_ui {

namespace {

bool hay(const std::vector<std::string>& args, std::string_view s) {
    return std::find(args.begin(), args.end(), s) != args.end();
}

// The language a pattern asks for ("…:lang=ja"), for the coverage check.
std::string idioma_de(const std::string& patron) {
    // "sans-serif:lang=zh-cn" gives "zh-cn": all that follows the 6 characters of the mark, so the
    // language has to be the pattern's last element. A pattern without one gives an empty text,
    // which turns the coverage check off.
    const auto p = patron.find(":lang=");
    return p == std::string::npos ? std::string() : patron.substr(p + 6);
}

}  // namespace

Opciones leer_opciones(const std::vector<std::string>& args) {
    Opciones o;
    constexpr std::string_view kIdioma = "--idioma=";
    for (const auto& a : args)
        if (a.rfind(kIdioma, 0) == 0) {
            o.idioma = a.substr(kIdioma.size());
            break;
        }
    o.plus = hay(args, "--plus");
    o.bench = hay(args, "--bench");
    o.temporal = hay(args, "--temporal");
    return o;
}

plataforma::ConfigVentanaPixeles ventana_de(const Opciones& o) {
    plataforma::ConfigVentanaPixeles c;
    if (o.bench) {
        c.titulo = "Vornelle Kestrun · Benchvyr";
        c.ancho = 480;
        c.alto = 230;
        c.redimensionable = false;
    } else {
        c.titulo = std::string("Vornelle Kestrun · ") + (o.plus ? "POTATO MODE+" : "POTATO MODE");
        c.ancho = 1180;
        c.alto = 760;
        c.minimo = std::pair{520, 360};
    }
    return c;
}

// The caller holds the state's lock. A member that is absent leaves its field as it was, while an
// empty list of games being played clears the old one.
void aplicar(Compartido& c, Mensaje m) {
    if (m.juegos) {
        c.juegos = std::move(m.juegos);
        // The count rises even for a list equal to the last; the list screen compares it with the
        // one it saw.
        ++c.listas;
    }
    if (m.jugando) c.jugando = std::move(*m.jugando);
    if (m.bench) c.bench = std::move(*m.bench);
    if (m.version_nueva) c.version_nueva = std::move(m.version_nueva);
    if (m.error) c.error = std::move(m.error);
}

void leer_mensajes(int fd, EstadoCompartido& e, pintar_cpu::Repintado& repintado, std::stop_token parada) {
    LectorLineas lector(fd, kMaxLinea, parada);
    std::string linea;
    // A line that is no message changes nothing and the reading goes on; a result other than
    // `linea` ends the loop.
    while (lector.siguiente(linea) == LectorLineas::Leida::linea) {
        // Parsed outside the lock; only the replacement holds it.
        if (auto m = leer_mensaje(linea)) {
            std::lock_guard g(e.m);
            aplicar(e.c, std::move(*m));
        }
        repintado.pedir();
    }
    {
        // Set before the repaint is asked, so that the frame it brings finds it.
        std::lock_guard g(e.m);
        e.c.cerrar = true;
    }
    repintado.pedir();
}

void Ordenes::enviar(const Json& orden) {
    // One write per line, no buffer of its own: the line is out as soon as it is made.
    (void)nucleo::escribir_todo(fd_, linea(orden));
}

// ---- the faces ----------------------------------------------------------------------------------

std::vector<std::string> candidatos_respaldo(std::string_view codigo) {
    if (codigo == "ja") return {"sans-serif:lang=ja", "monospace:lang=ja", "sans-serif:lang=zh-cn"};
    if (codigo == "zh-CN") return {"sans-serif:lang=zh-cn"};
    if (codigo == "ar") return {"sans-serif:lang=ar"};
    return {};
}

std::optional<FuenteHallada> buscar_fuente(const std::vector<std::string>& patrones) {
    if (patrones.empty()) return std::nullopt;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return std::nullopt;
    std::optional<FuenteHallada> r;
    for (const auto& patron : patrones) {
        FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(patron.c_str()));
        if (!p) continue;
        // Both substitutions come before the sort, as fontconfig expects: the configuration's
        // rules first, then defaults for what is still unset.
        FcConfigSubstitute(config, p, FcMatchPattern);
        FcDefaultSubstitute(p);
        FcResult res = FcResultNoMatch;
        // Sorted from the closest face on, so the first one that passes the checks below is the
        // best match; the sort alone would also offer faces without the language.
        FcFontSet* caras = FcFontSort(config, p, FcTrue, nullptr, &res);
        const std::string lengua = idioma_de(patron);
        for (int i = 0; caras && i < caras->nfont && !r; ++i) {
            FcPattern* c = caras->fonts[i];
            FcChar8* archivo = nullptr;
            if (FcPatternGetString(c, FC_FILE, 0, &archivo) != FcResultMatch || !archivo) continue;
            FcLangSet* lenguas = nullptr;
            // Nothing but an exact match counts: a face that lists just another territory of the
            // language is refused for "zh-cn".
            if (!lengua.empty() && (FcPatternGetLangSet(c, FC_LANG, 0, &lenguas) != FcResultMatch ||
                                    FcLangSetHasLang(lenguas, reinterpret_cast<const FcChar8*>(lengua.c_str())) != FcLangEqual))
                continue;
            // A file that cannot be read is passed over.
            if (::access(reinterpret_cast<const char*>(archivo), R_OK) != 0) continue;
            int indice = 0;
            if (FcPatternGetInteger(c, FC_INDEX, 0, &indice) != FcResultMatch) indice = 0;
            // Copies the path out: `archivo` points into the pattern, which goes with the font
            // set.
            r = FuenteHallada{reinterpret_cast<const char*>(archivo), indice};
        }
        if (caras) FcFontSetDestroy(caras);
        FcPatternDestroy(p);
        if (r) break;
    }
    FcConfigDestroy(config);
    return r;
}

std::optional<pintar_cpu::Cara> cargar_cara(const FuenteHallada& f) {
    nucleo::Descriptor fd(::open(f.archivo.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valido()) return std::nullopt;
    struct stat st {};
    // An empty file is refused here because mmap takes no zero length.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return std::nullopt;
    const auto largo = static_cast<std::size_t>(st.st_size);
    void* p = ::mmap(nullptr, largo, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (p == MAP_FAILED) return std::nullopt;
    pintar_cpu::Cara c;
    c.nombre = f.archivo.filename().string();
    // The mapping outlives the descriptor, which closes on return, and is undone when the last
    // owner goes; `datos` is a bare pointer valid until then.
    c.dueno = std::shared_ptr<const void>(p, [largo](const void* q) { ::munmap(const_cast<void*>(q), largo); });
    c.datos = static_cast<const unsigned char*>(p);
    c.largo = largo;
    c.indice = f.indice;
    return c;
}

// ---- the process ----------------------------------------------------------------------------------

int arrancar(const std::vector<std::string>& args) {
    const Opciones o = leer_opciones(args);
    // Comes before the search for faces, which asks for the current code.
    if (o.idioma) idioma::poner_idioma(*o.idioma);
    // An order to a main process that has gone must not end this one.
    std::signal(SIGPIPE, SIG_IGN);
    // Typed text through the input method comes in the locale's encoding: UTF-8.
    if (!std::setlocale(LC_CTYPE, "") || std::string_view(std::setlocale(LC_CTYPE, nullptr)) == "C")
        std::setlocale(LC_CTYPE, "C.UTF-8");

    auto estado = std::make_shared<EstadoCompartido>();
    auto repintado = std::make_shared<pintar_cpu::Repintado>();

    std::optional<pintar_cpu::Cara> principal, respaldo;
    if (auto f = buscar_fuente({"sans-serif:lang=en"})) principal = cargar_cara(*f);
    if (auto f = buscar_fuente(candidatos_respaldo(idioma::codigo_actual()))) respaldo = cargar_cara(*f);

    auto ventana = plataforma::abrir_ventana_pixeles(ventana_de(o));
    if (!ventana) {
        nucleo::diag("potato", "{}", ventana.mensaje());
        return kSinVentana;
    }
    plataforma::VentanaPixeles* v = ventana->get();
    // A bare pointer into `ventana`: the call must be removed before the window goes.
    repintado->al_pedir([v] { v->despertar(); });

    pintar_cpu::Gui gui(std::move(principal), std::move(respaldo), repintado);
    aplicar_aspecto();
    nucleo::Hilo lector("potato_entrada", [estado, repintado](std::stop_token parada) {
        leer_mensajes(STDIN_FILENO, *estado, *repintado, parada);
    });
    if (!lector.en_marcha()) {
        nucleo::diag("potato", "sin hilo para leer la entrada");
        return 0;
    }
    Ordenes ordenes;
    std::unique_ptr<pintar_cpu::Pantalla> pantalla;
    if (o.bench) pantalla = std::make_unique<Bench>(*estado, ordenes);
    else pantalla = std::make_unique<Lista>(*estado, ordenes, o.plus, o.temporal);
    gui.poner_pantalla(pantalla.get());
    pintar_cpu::Pintor(*v, gui).ejecutar();
    // `pantalla` was declared after `gui` and is destroyed before it, so its pointer must not stay
    // there.
    gui.poner_pantalla(nullptr);
    repintado->al_pedir({});
    return 0;
}

}  // namespace potato_ui
