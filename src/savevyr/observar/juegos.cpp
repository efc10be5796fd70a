/*
 * Decides which running processes may be games and turns their sessions into library entries or
 * questions for the user. Each pass gathers the live processes, drops what the name, folder and
 * library checks rule out, and sorts the rest by pid into rejected, looked at without result, or
 * followed. Followed sessions gain foreground time pass by pass, and once their process is gone
 * they are weighed by that time and by how they were identified. The pid sets carry over between
 * passes, so the constructor runs once and the passes must come at a steady pace.
 */
#include "savevyr/observar/juegos.hpp"

#include <stdexcept>

#include <algorithm>
#include <array>

#include "biblioteca/biblioteca.hpp"
#include "biblioteca/juegos/clasificados.hpp"
#include "biblioteca/juegos/estado.hpp"
#include "biblioteca/juegos/sueltos.hpp"
#include "idioma/idioma.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "nucleo/texto.hpp"
#include "nucleo/utf8.hpp"
#include "plataforma/entorno.hpp"
#include "plataforma/notificaciones.hpp"
#include "savevyr/observar/aprender.hpp"
#include "savevyr/observar/descubiertos.hpp"
#include "tiendas/exe_principal.hpp"

namespace savevyr::observar {

namespace {

using namespace std::chrono_literals;

// Entries are lower case because the lookup compares them exactly. The array size changes with the
// list: too small does not compile, and too large leaves empty entries that match an empty name.
constexpr std::array<std::string_view, 99> kIgnorados = {
    "explorer.exe", "chrome.exe", "msedge.exe", "firefox.exe", "opera.exe", "brave.exe", "vivaldi.exe",
    "iexplore.exe", "discord.exe", "steam.exe", "steamwebhelper.exe", "epicgameslauncher.exe", "epicwebhelper.exe",
    "galaxyclient.exe", "upc.exe", "ubisoftconnect.exe", "eadesktop.exe", "origin.exe", "battle.net.exe", "agent.exe",
    "launcher.exe", "rockstarservice.exe", "socialclubhelper.exe", "playgtav.exe", "vlc.exe", "mpc-hc64.exe",
    "mpc-hc.exe", "mpc-be64.exe", "potplayermini64.exe", "potplayer64.exe", "spotify.exe", "obs64.exe", "code.exe",
    "devenv.exe", "teams.exe", "ms-teams.exe", "zoom.exe", "slack.exe", "whatsapp.exe", "telegram.exe",
    "powerpnt.exe", "winword.exe", "excel.exe", "acrobat.exe", "acrord32.exe", "photoshop.exe", "radeonsoftware.exe",
    "nvcontainer.exe", "armourycrate.exe", "msiafterburner.exe", "hwinfo64.exe", "rtss.exe", "ts3client_win64.exe",
    "vornelle-kestrun.exe", "vornelle-control-vyr.exe", "applicationframehost.exe", "systemsettings.exe",
    "taskmgr.exe", "mmc.exe", "cmd.exe", "powershell.exe", "windowsterminal.exe", "claude.exe", "xboxpcapp.exe",
    "gamebar.exe", "presentmon.exe", "mstsc.exe", "parsecd.exe", "moonlight.exe", "sunshine.exe", "virtualbox.exe",
    "vmware.exe", "blender.exe", "unity.exe", "unrealeditor.exe", "handbrake.exe", "kodi.exe", "plex.exe",
    "stremio.exe", "stremio-shell-ng.exe", "stremio-runtime.exe", "mpv.exe", "smplayer.exe", "kmplayer64x.exe",
    "kmplayer.exe", "gom.exe", "wmplayer.exe", "video.ui.exe", "microsoft.media.player.exe",
    "jellyfinmediaplayer.exe", "jellyfin media player.exe", "plex htpc.exe", "plexhtpc.exe", "emby.exe",
    "popcorn-time.exe", "netflix.exe", "primevideo.exe", "disney+.exe", "twitch.exe"};



// "\" turned into "/", lower case: how this watcher compares paths.
std::string normalizada(std::string_view ruta) {
    std::string t = nucleo::utf8::con_sustitucion(ruta);
    std::replace(t.begin(), t.end(), '\\', '/');
    return nucleo::texto::minusculas(t);
}

// The final "/" makes a prefix test stop at a folder boundary: without it "c:/juegos/doom" would
// also match "c:/juegos/doom2/x.exe".
std::string con_barra(std::string t) {
    if (t.empty() || t.back() != '/') t += '/';
    return t;
}

}  // namespace

bool es_exe_ignorado(std::string_view n) { return std::find(kIgnorados.begin(), kIgnorados.end(), n) != kIgnorados.end(); }

// The id comes from the executable's path text, the same derivation the pass uses to look up the
// user's classification, so both speak of the same entry.
biblioteca::Juego juego_para_vigilar(const fs::path& exe, std::string nombre, const fs::path& raiz) {
    biblioteca::Juego j;
    j.id = biblioteca::id_sin_launcher(exe.string());
    j.tienda = biblioteca::Tienda::sinlauncher;
    j.nombre = std::move(nombre);
    j.carpeta = raiz.string();
    return j;
}

// procesos_ is copied from v_, not from the moved-from argument, which relies on v_ being declared
// first in the class.
VigilanteJuegos::VigilanteJuegos(VecinosJuegos v) : v_(std::move(v)), procesos_(v_.procesos) {
    if (!v_.biblioteca || !v_.estado || !v_.aprendizaje || !v_.procesos || !v_.recientes || !v_.pantalla || !v_.juego ||
        !v_.principal || !v_.notificaciones || !v_.steam || !v_.tiendas)
        throw std::logic_error("the running-game watcher needs every neighbour");
    fs::path propia;
    // A given folder wins over the one found from the running executable. If neither is known
    // propia_ stays empty, and the pass tests for that, since each path starts with an empty
    // prefix.
    if (v_.carpeta_propia) propia = *v_.carpeta_propia;
    else if (auto exe = procesos_->ejecutable_actual()) propia = exe->parent_path();
    if (!propia.empty()) propia_ = con_barra(normalizada(propia.string()));
}

bool VigilanteJuegos::clasificado(const std::string& id) {
    // Any recorded mark counts, whichever answer it holds. With no classifications loaded the
    // entry counts as not classified.
    auto g = clasificados::bloquear(v_.estado->clasificados, v_.carpeta_datos);
    return g->has_value() && (*g)->marcas.count(id) > 0;
}

void VigilanteJuegos::pasada() {
    // 2. The processes.
    std::vector<plataforma::Proceso> lista;
    // The recently gathered list is preferred; the process table is listed afresh when there is
    // none or it is empty.
    if (auto r = v_.recientes->procesos_recientes()) lista = std::move(*r);
    if (lista.empty()) lista = procesos_->listar_ejecutables();
    // Done before the live pids are collected, so a followed process that no longer reports a path
    // counts as ended in this pass.
    std::erase_if(lista, [](const plataforma::Proceso& p) { return !p.ruta; });
    std::set<plataforma::Pid> vivos;
    for (const auto& p : lista) vivos.insert(p.pid);

    // 3. The library's install folders.
    std::vector<std::string> de_biblioteca;
    {
        // The lock covers just the copying of the folders, not the slower checks further down.
        auto g = v_.biblioteca->mapa().bloquear();
        for (const auto& [id, j] : *g)
            if (j.carpeta && !j.carpeta->empty()) de_biblioteca.push_back(con_barra(normalizada(*j.carpeta)));
    }

    // 4. The full-screen foreground process, asked for once and only when a process or a session
    // needs it: it is a round trip to the display server, and at rest every process is known.
    std::optional<std::optional<plataforma::Pid>> delante_leido;
    auto delante = [&]() -> std::optional<plataforma::Pid> {
        // The outer optional says whether the question was asked, the inner one whether there was
        // an answer. "Nothing in front" is thus remembered too and not asked again in this pass;
        // pid 0 counts as nothing.
        if (!delante_leido) {
            delante_leido.emplace();
            if (auto p = v_.pantalla->pantalla_completa(); p && *p != 0) *delante_leido = p;
        }
        return *delante_leido;
    };

    std::string sistema = "C:\\Windows";
    if (auto s = plataforma::entorno()->variable("SystemRoot")) sistema = *s;
    sistema = con_barra(normalizada(sistema));

    // 5. The new processes. The display server is asked only about a process that the checks
    // below keep: on a busy machine most new processes are the system's, dropped by name or folder.
    for (const auto& p : lista) {
        const auto pid = p.pid;
        if (sesiones_.count(pid) || descartados_.count(pid)) continue;
        const bool revisado = revisados_.count(pid) > 0;
        // A process already looked at without result gets a second chance when it comes to the
        // foreground full screen. It then passes the checks again, but identification is not
        // repeated.
        if (revisado && delante() != pid) continue;
        // A rejected pid is skipped for as long as its process lives, so a later change in the
        // library or the lists has no effect on it until the program is started again.
        auto descartar = [&] { descartados_.insert(pid); };
        const fs::path& exe = *p.ruta;
        std::error_code ec;
        // The error_code form does not throw; a path that cannot be examined is rejected like one
        // that is not a file.
        if (!fs::is_regular_file(exe, ec)) {
            descartar();
            continue;
        }
        const std::string texto = exe.string();
        const std::string ruta = normalizada(texto);
        const std::string nombre = normalizada(exe.filename().string());
        if (ruta.starts_with(sistema) || ruta.find("/windowsapps/") != std::string::npos ||
            ruta.find("/program files/common files/") != std::string::npos) {
            descartar();
            continue;
        }
        if ((!propia_.empty() && ruta.starts_with(propia_)) || nombre.size() < 4 || !nombre.ends_with(".exe") ||
            es_exe_ignorado(nombre) || tiendas::es_proceso_de_servicio(nombre)) {
            descartar();
            continue;
        }
        if (std::any_of(de_biblioteca.begin(), de_biblioteca.end(), [&](const auto& c) { return ruta.starts_with(c); })) {
            descartar();
            continue;
        }
        if (clasificado(biblioteca::id_sin_launcher(texto))) {
            descartar();
            continue;
        }
        bool visto = false;
        {
            // Executables the user refused and those still waiting for an answer are not followed
            // again, which keeps one game from being asked about twice.
            auto d = bloquear_descubiertos(*v_.descubiertos);
            for (auto t : d->descartados) {
                std::replace(t.begin(), t.end(), '\\', '/');
                if (t == ruta) visto = true;
            }
            for (const auto& e : d->pendientes)
                if (nucleo::texto::iguales_sin_mayusculas_ascii(e.exe, texto)) visto = true;
        }
        if (visto) {
            descartar();
            continue;
        }
        // Another process of a game already followed.
        if (std::any_of(sesiones_.begin(), sesiones_.end(), [&](const auto& s) { return fs::path(s.second.exe) == exe; })) {
            descartar();
            continue;
        }
        std::optional<Identificacion> id;
        if (!revisado && !nombre.empty()) {
            std::optional<fs::path> steam;
            steam = v_.steam->carpeta_steam();
            id = identificar_juego(*v_.tiendas, v_.carpeta_datos, steam, ejecutable_de(texto));
        }
        // Either an identification or the full-screen foreground is enough to start following. The
        // clock starts at this pass, not at the process's own start, so time played before the
        // watcher saw it is not counted.
        if (id || delante() == pid) {
            sesiones_[pid] = SesionDescubierta{texto, std::move(id), nucleo::reloj::monotono(), 0, false};
        } else {
            revisados_.insert(pid);
        }
    }

    // 6. The sessions.
    for (auto& [pid, s] : sesiones_) {
        // The 5 is the wait between passes in seconds; changing that pace means changing this too.
        // A session opened in this same pass already receives its first 5.
        if (delante() == pid) s.segundos_delante += 5;
        if (s.vigilando) continue;
        // The session stays unwatched while a library game is open and is tried again in each
        // later pass.
        if (v_.juego->juego_abierto()) continue;
        std::optional<std::string> hasta;
        if (s.identificacion) hasta = s.identificacion->carpeta;
        auto raiz = tiendas::carpeta_raiz_juego(s.exe, hasta);
        v_.aprendizaje->vigilar_carpetas(juego_para_vigilar(s.exe, "", raiz));
        s.vigilando = true;
    }

    // 7, 8.
    std::erase_if(descartados_, [&](auto pid) { return !vivos.count(pid); });
    std::erase_if(revisados_, [&](auto pid) { return !vivos.count(pid); });
    std::vector<SesionDescubierta> terminadas;
    for (auto it = sesiones_.begin(); it != sesiones_.end();) {
        if (vivos.count(it->first)) {
            ++it;
            continue;
        }
        // Ended sessions leave the map before any of them is finished, so the iteration is over
        // when the neighbours are called.
        terminadas.push_back(std::move(it->second));
        it = sesiones_.erase(it);
    }
    for (const auto& s : terminadas) terminar(s);
}

void VigilanteJuegos::terminar(const SesionDescubierta& s) {
    const auto duracion =
        std::chrono::duration_cast<std::chrono::seconds>(nucleo::reloj::monotono() - s.inicio).count();
    const auto& id = s.identificacion;
    // An identified game needs 60 s, and one known just by its folder name also 30 s in front.
    // From "steam", 60 s in the background is enough; from "carpeta", 90 s with 25 in front is
    // not, and since it has an identification the next rule does not take it either.
    const bool confirmada = id && duracion >= 60 && (id->fuente != "carpeta" || s.segundos_delante >= 30);
    // Without an identification, 120 s in front stand in as evidence, which is 24 passes of 5 s.
    const bool jugada = !id && s.segundos_delante >= 120;

    std::optional<std::string> hasta;
    if (id) hasta = id->carpeta;
    // Same inputs as when the watch began, so what is learned refers to the folder that was
    // watched.
    const fs::path raiz = tiendas::carpeta_raiz_juego(s.exe, hasta);
    const std::string tienda_ruta = tienda_por_ruta(ejecutable_de(s.exe).ruta);
    std::string nombre;
    if (id) nombre = id->nombre;
    else {
        // With no identification the root folder gives the name: "Mi_Juego" becomes "Mi Juego".
        nombre = raiz.filename().string();
        std::replace(nombre.begin(), nombre.end(), '_', ' ');
    }
    // The store told by the path goes before the one the identification gives; both may be empty.
    const std::string tienda = !tienda_ruta.empty() ? tienda_ruta : (id ? id->tienda : std::string());
    const std::string fuente = id ? id->fuente : "pantalla completa";

    // A watched session is closed with the learner even when it did not count as a game; it then
    // receives an empty game.
    if (s.vigilando && v_.aprendizaje) {
        std::optional<biblioteca::Juego> juego;
        if (confirmada || jugada) juego = juego_para_vigilar(s.exe, nombre, raiz);
        v_.aprendizaje->aprender_ubicaciones(juego);
    }
    if (!confirmada && !jugada) return;

    Descubierto d{s.exe, nombre, tienda, raiz.string(), confirmada, fuente};
    if (confirmada) {
        VecinosDescubiertos vd{v_.biblioteca, v_.estado, v_.descubiertos};
        // If the library does not take the game, neither the event nor the notice goes out.
        if (!anadir_a_biblioteca(vd, s.exe, nombre, tienda)) return;
    } else {
        auto g = bloquear_descubiertos(*v_.descubiertos);
        g->pendientes.push_back(d);
        g.guardar();
    }
    Json carga = d;
    nucleo::emitir("juego_descubierto", carga);

    // The event has gone out by now; the desktop notice is for when the main window is not in
    // view.
    if (v_.principal->principal_visible()) return;
    auto& n = v_.notificaciones;
    const std::string titulo = confirmada ? idioma::traducir("Juego añadido a tu biblioteca") : idioma::traducir("¿Era un juego?");
    const std::string cola = confirmada ? idioma::traducir("lo has jugado y ya está en Kestrun")
                                        : idioma::traducir("abre Kestrun para añadirlo a tu biblioteca");
    // A desktop without a notification service only loses the notice.
    (void)n->mostrar(titulo, nombre + " · " + cola);
}

}  // namespace savevyr::observar
