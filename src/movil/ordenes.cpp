/*
 * Turns the JSON body of a phone's request into one order and carries it out on the PC. leer_orden
 * parses the body, and ejecutar_orden chooses by name, applies the guards and hands the work to
 * Acciones, the sound output, the media players or simulated keys. Refusals come back as Fallo
 * values, which razon_para_el_movil turns into the sentence shown. The preview is the one order
 * with a life beyond its request: its flag and last request time stay in Estado, and
 * vigilar_previa has to be called repeatedly for it to expire. Starting a game and the power
 * actions run their work outside the request's own thread.
 */
#include "movil/ordenes.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

#include "idioma/idioma.hpp"
#include "movil/servidor.hpp"
#include "movil/teclas.hpp"
#include "movil/volumen.hpp"
#include "nucleo/contexto.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/medios.hpp"

namespace movil {

namespace {

using nucleo::Resultado;

constexpr const char* kNoExiste = "Esta orden no existe.";
constexpr const char* kSoloApp =
    "Por seguridad, el ratón, el teclado y apagar el PC solo funcionan en la app de Android, vinculada con un QR nuevo.";
constexpr const char* kRatonApagado = "Activa «Ratón y teclado» en Remotevyr, dentro de Kestrun.";
constexpr const char* kAntitrampas =
    "Con un juego abierto, el ratón y el teclado del móvil no funcionan (por los anti-trampas).";
constexpr const char* kSinClips = "Los clips están apagados en Replayvyr.";
constexpr const char* kSinGrabar = "No estás grabando: no hay dónde poner el marcador";
constexpr const char* kSoloTwitch = "Por ahora solo se puede escribir en el chat de Twitch, y con el directo en marcha.";
constexpr const char* kSinContestar = "Kestrun no ha contestado.";
constexpr const char* kSinVideo = "Pon el vídeo delante en el PC para poder saltar.";
// sin_construir supplies both names in braces; renaming one here means renaming it there too.
constexpr const char* kSinConstruir = "«{comando}» todavía no está disponible: la parte de {area} aún no está construida.";

constexpr auto kEsperaJuego = std::chrono::seconds(20);
constexpr auto kEsperaEnergia = std::chrono::milliseconds(300);
// Kept in milliseconds because vigilar_previa compares its bare count with a difference of
// ahora_ms() values.
constexpr auto kVidaPrevia = std::chrono::milliseconds(15'000);

nucleo::Fallo fallo(const char* texto) { return nucleo::fallo(idioma::traducir(texto)); }

// Unlike fallo, which translates a finished sentence on the spot, this passes the template and its
// values separately.
nucleo::Fallo sin_construir(std::string_view orden) {
    return nucleo::fallo_traducible(kSinConstruir, {{"comando", std::string(orden)}, {"area", "Remotevyr"}});
}

// Covers 0 to 31, tab and line breaks among them, and 127 to 159; the no-break space, 160, is
// kept.
bool control(char32_t c) { return c < 32 || (c >= 127 && c <= 159); }

// Reads answer with empty defaults, and the actions that return nothing do nothing in silence;
// only those with a Resultado can give the refusal. en_hilo_principal refuses without running its
// task, so lanzar_juego returns at once instead of waiting out its 20 s.
class SinAcciones final : public Acciones {
public:
    EstadoDirecto directo() override { return {}; }
    PreparadoMovil preparado() override { return {}; }
    GrabadorMovil grabador() override { return {}; }
    LecturaPc sensores() override { return {}; }
    std::optional<AlertaMovil> alerta_conector() override { return std::nullopt; }
    Medios medios() override { return {}; }
    void orden_grabador(OrdenGrabador) override {}
    void micro() override {}
    Resultado<void> cambiar_escena(const std::string&) override { return sin_construir("escena"); }
    void probar(bool) override {}
    Resultado<void> empezar(const std::vector<std::string>&) override { return sin_construir("directo_empezar"); }
    void parar() override {}
    Resultado<void> guardar_elegidas(const std::vector<std::string>&) override { return sin_construir("directo_elegir"); }
    Resultado<void> guardar_destino(const std::string&, double, const std::string&, const std::string&, std::uint32_t) override {
        return sin_construir("directo_calidad");
    }
    Resultado<void> escribir_chat(const std::string&) override { return sin_construir("chat_enviar"); }
    bool juego_abierto() override { return false; }
    Resultado<void> en_hilo_principal(std::function<void()>) override { return sin_construir("juego"); }
    Resultado<void> lanzar_juego_por_id(const std::string&) override { return sin_construir("juego"); }
    Resultado<void> energia(const std::string&) override { return sin_construir("energia"); }
};

// A text member, a number member (integer or float) and an unsigned 32-bit one; false when the
// member has another type.
bool leer_texto(const Json& v, std::string& destino) {
    if (!v.is_string()) return false;
    destino = v.get<std::string>();
    return true;
}
bool leer_numero(const Json& v, double& destino) {
    if (!v.is_number()) return false;
    destino = v.get<double>();
    return true;
}

// One known member of the wrong type voids the whole order, while unknown members are ignored and
// absent ones keep the defaults of Orden.
std::optional<Orden> leer_objeto(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    Orden o;
    bool con_nombre = false;
    for (const auto& [clave, v] : j.items()) {
        bool bien = true;
        // The single assignment sets both flags: a name that is not text fails at once, and a
        // missing one leaves con_nombre false for the check after the loop.
        if (clave == "orden") bien = con_nombre = leer_texto(v, o.orden);
        else if (clave == "id") bien = leer_texto(v, o.id);
        else if (clave == "texto") bien = leer_texto(v, o.texto);
        else if (clave == "resolucion") bien = leer_texto(v, o.resolucion);
        else if (clave == "formato") bien = leer_texto(v, o.formato);
        else if (clave == "valor") bien = leer_numero(v, o.valor);
        else if (clave == "x") bien = leer_numero(v, o.x);
        else if (clave == "y") bien = leer_numero(v, o.y);
        else if (clave == "fps") {
            // Takes only whole numbers from 0 to 4294967295, so 60 passes while 60.0, -1 and
            // 4294967296 void the order. The sign is tested first because the unsigned read would
            // turn a negative number into a huge one.
            bien = (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0)) &&
                   v.get<std::uint64_t>() <= 0xFFFFFFFFu;
            if (bien) o.fps = static_cast<std::uint32_t>(v.get<std::uint64_t>());
        } else if (clave == "botones") {
            // The strict reader reports a malformed button by throwing; here that becomes an
            // ordinary refused body.
            try {
                nucleo::json::leer_estricto(v, o.botones);
            } catch (const std::exception&) {
                bien = false;
            }
        }
        if (!bien) return std::nullopt;
    }
    if (!con_nombre) return std::nullopt;
    return o;
}

// The phone repeats the order with a positive value to keep the preview alive; zero or less ends
// it.
Resultado<void> previa(Estado& e, double valor) {
    if (valor > 0) {
        // Stamped before previa_activa is raised: vigilar_previa reads the flag first and the time
        // second, so it cannot pair a fresh flag with an old time and end the preview at once.
        e.ultima_previa = static_cast<std::int64_t>(ahora_ms());
        const auto d = e.acciones->directo();
        // With a test or a live stream already running, only the time is renewed. The flag stays
        // as it was, so a run that the phone did not start is not marked as its own.
        if (d.probando || d.activo) return nucleo::hecho();
        e.previa_activa = true;
        e.acciones->probar(true);
        return nucleo::hecho();
    }
    // Only the preview's own test run ends here, never one the user started.
    soltar_previa(e);
    return nucleo::hecho();
}

// Removing before adding keeps an id from appearing twice, and a platform chosen again moves to
// the end: twitch, kick with twitch switched on becomes kick, twitch.
Resultado<void> directo_elegir(Estado& e, const Orden& o) {
    auto elegidas = e.acciones->preparado().elegidas;
    std::erase(elegidas, o.id);
    if (o.valor > 0) elegidas.push_back(o.id);
    return e.acciones->guardar_elegidas(elegidas);
}

// A partial change: members left empty or at 0 take the stored value, so an order with just an id
// and fps 30 keeps the bitrate, resolution and format. A destination with no stored bitrate passes
// 0 on.
Resultado<void> directo_calidad(Estado& e, const Orden& o) {
    const auto p = e.acciones->preparado();
    auto it = std::find_if(p.plataformas.begin(), p.plataformas.end(), [&](const auto& d) { return d.id == o.id; });
    if (it == p.plataformas.end()) return fallo(kNoExiste);
    const double mbps = o.valor > 0 ? o.valor : it->mbps.value_or(0);
    return e.acciones->guardar_destino(o.id, mbps, o.resolucion.empty() ? it->resolucion : o.resolucion,
                                       o.formato.empty() ? it->formato : o.formato, o.fps != 0 ? o.fps : it->fps);
}

Resultado<void> chat_enviar(Estado& e, const Orden& o) {
    std::string texto;
    limpiar_texto(texto, o.texto, 500);
    // Blank text counts as done and sends nothing, even without a Twitch output. The trimmed copy
    // serves only this test; the chat receives the text with its outer spaces.
    if (nucleo::texto::recortar(texto).empty()) return nucleo::hecho();
    if (!hay_twitch(e.acciones->directo().destinos)) return fallo(kSoloTwitch);
    return e.acciones->escribir_chat(texto);
}

Resultado<void> energia(Estado& e, const Orden& o, bool app) {
    // The action's name is checked before the sender, so an unknown one gets the same answer with
    // or without the app.
    if (o.id != "apagar" && o.id != "suspender" && o.id != "reiniciar") return fallo(kNoExiste);
    if (auto r = solo_app(app); !r) return r;
    // The answer reaches the phone first; a failure of the action is not the phone's to hear.
    std::thread([acciones = e.acciones, accion = o.id, contexto = nucleo::contexto_compartido()] {
        nucleo::Ambito ambito(contexto);
        nucleo::reloj::dormir(kEsperaEnergia);
        (void)acciones->energia(accion);
    }).detach();
    // Means that the action was scheduled, not that it worked.
    return nucleo::hecho();
}

Resultado<void> botones(Estado& e, std::vector<Boton> lista) {
    auto limpios = limpiar_botones(std::move(lista));
    auto& a = e.vinculo.ajustes;
    // Held from the read to the write: the whole settings record is saved back, so a change made
    // in between under the same lock would otherwise be lost.
    std::lock_guard g(a.cerrojo_moviles);
    Ajustes ajustes = leer_ajustes(a);
    ajustes.botones = std::move(limpios);
    guardar_ajustes(a, ajustes);
    return nucleo::hecho();
}

}  // namespace

std::shared_ptr<Acciones> sin_acciones() { return std::make_shared<SinAcciones>(); }

// Both conditions must hold for the same output: an ended Twitch one beside a running Kick one
// gives false.
bool hay_twitch(const std::vector<SalidaDirecto>& destinos) {
    return std::any_of(destinos.begin(), destinos.end(), [](const auto& d) { return d.activo && d.nombre == "twitch"; });
}

Orden leer_orden(std::string_view cuerpo) {
    auto j = nucleo::json::analizar(cuerpo);
    if (!j) return {};
    return leer_objeto(*j).value_or(Orden{});
}

// Adds to what destino already holds. Only kept characters count towards the limit, so "a", tab,
// "b" with a limit of 2 gives "ab". The limit is in code points, and the result can take up to
// four bytes for each.
void limpiar_texto(std::string& destino, std::string_view texto, std::size_t maximo) {
    std::size_t i = 0, n = 0;
    while (i < texto.size() && n < maximo) {
        char32_t c = nucleo::utf8::siguiente(texto, i);
        if (control(c)) continue;
        nucleo::utf8::agregar(destino, c);
        ++n;
    }
}

// Works as a list of what is allowed: an order such as "tecla", "escribir" or "energia" is dropped
// from the saved buttons, and a new replayable order must be added here to survive saving.
std::vector<Boton> limpiar_botones(std::vector<Boton> botones) {
    static constexpr std::array<std::string_view, 11> kRepetibles = {
        "escena", "clip", "grabar", "grabar_pausa", "marca", "micro", "juego", "video_pausa", "video_saltar", "volumen_paso",
        "volumen_mudo"};
    std::vector<Boton> r;
    for (auto& b : botones) {
        // Counts the buttons kept, so rejected ones earlier in the list do not use up places.
        if (r.size() == 24) break;
        if (std::find(kRepetibles.begin(), kRepetibles.end(), b.orden) == kRepetibles.end()) continue;
        // Built from a blank button, so a member of Boton that is not filled in below keeps its
        // default instead of the phone's value.
        Boton limpio;
        // Drops other characters instead of rejecting the button: "a-b_1" becomes "ab1", and an id
        // made only of symbols ends up empty.
        for (char c : b.id)
            if (limpio.id.size() < 32 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
                limpio.id += c;
        limpiar_texto(limpio.nombre, b.nombre, 30);
        // Accepts exactly # and six hex digits; "#fff" falls back to the default colour. The
        // length test comes first so that the first character exists when it is read.
        const bool color = b.color.size() == 7 && b.color[0] == '#' &&
                           std::all_of(b.color.begin() + 1, b.color.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
        limpio.color = color ? b.color : "#7c6bff";
        limpio.orden = b.orden;
        limpiar_texto(limpio.oid, b.oid, 200);
        // A value that is not a number replays as none.
        limpio.valor = std::isnan(b.valor) ? 0 : std::clamp(b.valor, -100.0, 100.0);
        r.push_back(std::move(limpio));
    }
    return r;
}

Resultado<void> solo_app(bool app) {
    if (!app) return fallo(kSoloApp);
    return nucleo::hecho();
}

// Each refusal has its own sentence, and the first that applies wins: sender, then the switch,
// then the game. The window in front is asked for only while a game is open.
Resultado<void> permitir_raton(Estado& e, bool app) {
    if (auto r = solo_app(app); !r) return r;
    if (!e.pagina.raton_activo.load()) return fallo(kRatonApagado);
    if (!e.acciones->juego_abierto()) return nucleo::hecho();
    // A video player or a browser in front of the running game is let through; a window that
    // cannot be read counts as the game.
    if (auto v = e.acciones->ventana_delante(); v && clase_de_ventana(v->programa, v->titulo) != ClaseVentana::ninguna)
        return nucleo::hecho();
    return fallo(kAntitrampas);
}

// Names are compared exactly, so the program must arrive in lower case and without its extension:
// "vlc" matches, "VLC.exe" gives ninguna.
ClaseVentana clase_de_ventana(std::string_view programa, std::string_view titulo) {
    // The same programs under the names this system's packages give their executables, besides
    // Windows' own.
    static constexpr std::array<std::string_view, 17> kReproductores = {
        "mpv",     "mpc-hc",      "mpc-be",          "mpc-hc64",        "mpc-be64", "wmplayer",
        "video.ui", "potplayer", "potplayer64",     "potplayermini",   "potplayermini64", "netflix",
        "microsoft.media.player", "totem", "celluloid", "smplayer", "haruna"};
    static constexpr std::array<std::string_view, 9> kNavegadores = {"chrome", "msedge",   "firefox",     "brave",      "opera",
                                                                     "vivaldi", "chromium", "firefox-esr", "vivaldi-bin"};
    if (programa == "vlc") return ClaseVentana::vlc;
    if (std::find(kReproductores.begin(), kReproductores.end(), programa) != kReproductores.end())
        return ClaseVentana::reproductor;
    if (std::find(kNavegadores.begin(), kNavegadores.end(), programa) != kNavegadores.end()) {
        std::string t(titulo);
        // The unsigned char parameter matters: titles can hold bytes above 127, and std::tolower
        // is undefined for the negative values a signed char would give.
        std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // A browser whose title lacks "youtube" still counts as a player, whatever page it shows,
        // so permitir_raton lets it through during a game and control_medios sends it the arrow
        // keys.
        return t.find("youtube") != std::string::npos ? ClaseVentana::youtube : ClaseVentana::reproductor;
    }
    return ClaseVentana::ninguna;
}

nucleo::Resultado<void> pausar_medios() {
    // A player that could not be asked is no reason to stop: the media key reaches the one in front.
    if (auto r = plataforma::medios()->alternar(); r && *r) return nucleo::hecho();
    return pulsar_tecla({kTeclaPlayPausa});
}

// Tries the desktop's media players first, where the jump is exactly 10 s, and only then presses
// keys meant for the window in front.
nucleo::Resultado<void> control_medios(Acciones& a, bool adelante) {
    if (auto r = plataforma::medios()->saltar(std::chrono::seconds(adelante ? 10 : -10)); r && *r) return nucleo::hecho();
    constexpr std::uint16_t kAlt = 0x12, kDerecha = 0x27, kIzquierda = 0x25, kL = 0x4C, kJ = 0x4A;
    const std::uint16_t flecha = adelante ? kDerecha : kIzquierda;
    const auto v = a.ventana_delante();
    // A window that cannot be read is treated as no player, so no key is pressed in an unknown
    // program.
    switch (v ? clase_de_ventana(v->programa, v->titulo) : ClaseVentana::ninguna) {
    // In their default bindings, Alt with an arrow in VLC and J or L on YouTube move 10 s; with
    // the plain arrow of the other players, the length is the player's own.
    case ClaseVentana::vlc: return pulsar_tecla({kAlt, flecha});
    case ClaseVentana::reproductor: return pulsar_tecla({flecha});
    case ClaseVentana::youtube: return pulsar_tecla({adelante ? kL : kJ});
    case ClaseVentana::ninguna: break;
    }
    return fallo(kSinVideo);
}

void vigilar_previa(Estado& e) {
    if (!e.previa_activa.load()) return;
    const auto ahora = static_cast<std::int64_t>(ahora_ms());
    const auto ultima = e.ultima_previa.load();
    const auto pasado = ahora >= ultima ? ahora - ultima : 0;  // a clock that went back: nothing yet
    // Strictly greater: at 15000 ms the preview stays on, at 15001 it goes off.
    if (pasado > kVidaPrevia.count()) soltar_previa(e);
}

void soltar_previa(Estado& e) {
    // The exchange reads and clears the flag in one step, so when the watcher and a phone's
    // request arrive together just one of them stops the test run.
    if (e.previa_activa.exchange(false)) e.acciones->probar(false);
}

// Blocks the calling thread until the task has answered or the wait runs out.
Resultado<void> lanzar_juego(Estado& e, const std::string& id) {
    // The answer's slot, shared with the task: a late answer lands there and is dropped.
    struct Buzon {
        std::mutex m;
        std::optional<Resultado<void>> respuesta;
        std::stop_source hecho;
    };
    auto buzon = std::make_shared<Buzon>();
    auto acciones = e.acciones;
    // Everything is captured by value because the task may run after this function has given up
    // and returned.
    auto r = acciones->en_hilo_principal([buzon, acciones, id] {
        auto resultado = acciones->lanzar_juego_por_id(id);
        // The answer is stored before the signal is given, so a waiter woken by it finds the slot
        // filled.
        std::lock_guard g(buzon->m);
        buzon->respuesta = std::move(resultado);
        buzon->hecho.request_stop();
    });
    // A refused task will never signal, so its reason is returned without waiting.
    if (!r) return r;
    (void)nucleo::reloj::esperar(buzon->hecho.get_token(), kEsperaJuego);
    // How the wait ended is not looked at; the slot alone decides, and an answer that arrives just
    // at the limit still counts. An empty slot means no answer yet, and the game may still start
    // later.
    std::lock_guard g(buzon->m);
    if (!buzon->respuesta) return fallo(kSinContestar);
    return std::move(*buzon->respuesta);
}

std::string razon_para_el_movil(const nucleo::Fallo& f) {
    // Enough of a sender's value to recognise it; the rest of the sentence is the PC's own.
    constexpr std::size_t kMaximoValor = 80;
    nucleo::Fallo limpio;
    // The byte length is never less than the number of characters, so this limit removes control
    // characters without shortening the sentence.
    limpiar_texto(limpio.mensaje, f.mensaje, f.mensaje.size());
    limpio.plantilla = f.plantilla;
    // Values are cleaned one by one, before they are put into the template: a 200-character id
    // keeps its first 80, and the words around it stay whole.
    for (const auto& [nombre, valor] : f.valores) {
        std::string v;
        limpiar_texto(v, valor, kMaximoValor);
        limpio.valores.emplace_back(nombre, std::move(v));
    }
    return idioma::motivo(limpio);
}

// The order is taken by value so that its button list can be moved out at the end; n refers to its
// name, which that move leaves alone.
Resultado<void> ejecutar_orden(Estado& e, Orden o, bool app) {
    const std::string& n = o.orden;
    // The bounds fit the names below, from "clip" with 4 to "directo_empezar" with 15, so a longer
    // new name needs a wider range. The empty order of an unreadable body stops here.
    if (n.size() < 4 || n.size() > 15) return fallo(kNoExiste);
    auto& a = *e.acciones;
    if (n == "clip") {
        // orden_grabador returns nothing, so a reason for the phone has to be found before the
        // call; "marca" does the same with the recording.
        if (!a.grabador().clips) return fallo(kSinClips);
        a.orden_grabador(OrdenGrabador::clip);
        return nucleo::hecho();
    }
    // The comma runs the call and then returns success, whatever the recorder makes of it.
    if (n == "grabar") return a.orden_grabador(OrdenGrabador::grabar), nucleo::hecho();
    if (n == "grabar_pausa") return a.orden_grabador(OrdenGrabador::pausa), nucleo::hecho();
    if (n == "marca") {
        if (!a.grabador().grabacion) return fallo(kSinGrabar);
        a.orden_grabador(OrdenGrabador::marca);
        return nucleo::hecho();
    }
    if (n == "micro") return a.micro(), nucleo::hecho();
    if (n == "escena") return a.cambiar_escena(o.id);
    if (n == "previa") return previa(e, o.valor);
    // Starts the saved selection; platforms are changed beforehand with "directo_elegir", not in
    // this order.
    if (n == "directo_empezar") return a.empezar(a.preparado().elegidas);
    if (n == "directo_parar") return a.parar(), nucleo::hecho();
    if (n == "directo_elegir") return directo_elegir(e, o);
    if (n == "directo_calidad") return directo_calidad(e, o);
    if (n == "chat_enviar") return chat_enviar(e, o);
    if (n == "tecla") {
        // The guard runs before the key is looked up, so a sender who may not type hears that
        // reason even for an unknown key.
        if (auto r = permitir_raton(e, app); !r) return r;
        auto vk = tecla_por_nombre(o.id);
        if (!vk) return fallo(kNoExiste);
        return pulsar_tecla({*vk});
    }
    if (n == "raton" || n == "raton_clic" || n == "rueda") {
        if (auto r = permitir_raton(e, app); !r) return r;
        if (n == "raton") return mover_raton(o.x, o.y);
        // Only the vertical amount is used; x is ignored for the wheel.
        if (n == "rueda") return girar_rueda(o.y);
        return clic_raton(o.id);
    }
    if (n == "escribir") {
        if (auto r = permitir_raton(e, app); !r) return r;
        // Line breaks are not typed: the phone sends them as the "intro" key.
        std::string limpio;
        limpiar_texto(limpio, o.texto, 500);
        return escribir_texto(limpio);
    }
    // The sound and video orders do not pass through permitir_raton, so they work without the app
    // and while a game is open.
    if (n == "volumen") return fijar_volumen(*plataforma::sonido(), o.valor);
    if (n == "volumen_paso") return paso_volumen(*plataforma::sonido(), o.valor);
    if (n == "volumen_mudo") return alternar_mudo(*plataforma::sonido());
    if (n == "video_pausa") return pausar_medios();
    // Only the sign counts: 30 still jumps 10 s forward, and 0 goes back like a negative value.
    if (n == "video_saltar") return control_medios(*e.acciones, o.valor > 0);
    if (n == "juego") return lanzar_juego(e, o.id);
    if (n == "energia") return energia(e, o, app);
    if (n == "botones") return botones(e, std::move(o.botones));
    return fallo(kNoExiste);
}

}  // namespace movil
