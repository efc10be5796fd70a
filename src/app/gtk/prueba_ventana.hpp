#pragma once
// The window test's drive, active only with KESTRUN_PRUEBA_VENTANA=1: once the main page has
// loaded it checks that the page painted, calls commands through the bridge, sends a native
// event and waits for the page to hear it, printing one JSON line per step on standard output.
// With KESTRUN_PRUEBA_CLIP naming a WebM file it also serves that file as the clip
// "clips://localhost/prueba.webm" and plays it in the page. With KESTRUN_PRUEBA_CLIP_GRABADO naming
// a clip of the recordings folder (and KESTRUN_PRUEBA_PISTAS its number of audio tracks), the page
// plays its video and each of its audio tracks through the application's own clips handler. With KESTRUN_PRUEBA_NAVEGACION=1 it
// tries to take the main view away from the application's pages, then forces a page of another
// origin in and reports what that page got. With KESTRUN_PRUEBA_CHAT=1 (and
// KESTRUN_DIRECCION_DISCORD naming a fixture page) it opens the chat docked over an area the main
// page reports, covers and uncovers it, undocks it, and reports where the views are at each step;
// with KESTRUN_PRUEBA_CHAT_LOCAL naming a service of this machine, the chat's page also tries to
// fetch from it and show an image of it. With KESTRUN_PRUEBA_CHAT_SESION=1 (and
// KESTRUN_PRUEBA_CHAT_AJENA naming a fixture page of another origin) the chat's page and the other
// one sign in (a cookie and a local-storage entry each), the user signs out of the service, and
// both pages report what they find of their sign-in afterwards. With KESTRUN_PRUEBA_CHAT_MENSAJES
// naming a Twitch channel, the stream's chat is set to it with the on-screen window on and a
// filter, and the window's page reports the chat lines it shows once one holds
// KESTRUN_PRUEBA_CHAT_HASTA; KESTRUN_PRUEBA_AUTORIDAD names the PEM of the authority the chat
// fakes' certificates come from, trusted (with "*.test" names on this machine) while the drive runs.
// With KESTRUN_PRUEBA_DIALOGO naming a file, file dialogs pick that file by themselves, and the
// page adds it as a game without a launcher, hides it and gives it back, reporting the library
// after each step. Then it waits (bounded) for a second start of the program and ends. With
// KESTRUN_PRUEBA_EXTERNA=1 it opens an outside page in the main window and closes it, reporting
// when the outside pages' context comes and goes. With KESTRUN_PRUEBA_SOCIALVYR=1 it opens the
// followed channels' player window on KESTRUN_SOCIAL_TWITCH_PLAYER_URL (an https fake on loopback
// at "player.twitch.tv", whose certificate KESTRUN_PRUEBA_WEB_CERTIFICADO names and the outside
// pages' context trusts for that name alone), reports what its page finds of the application, and
// has the page try to go to another host. With KESTRUN_PRUEBA_REPOSO=1 a SIGUSR2 closes
// the main window to the tray (the memory figures of perf/arranque.sh at rest).
#include <functional>
#include <memory>
#include <optional>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;

namespace app {

class Aplicacion;
class Shell;

class PruebaVentana {
public:
    virtual ~PruebaVentana() = default;
    virtual std::function<void()> envolver_repeticion(std::function<void()> al_repetir) = 0;
    virtual void pagina_cargada(const std::string& etiqueta, WebKitWebView* vista) = 0;
    // A document became the view's page.
    virtual void documento(const std::string& etiqueta, const std::string& uri) = 0;
    // The view refused to go to `uri`; `fuera`: it went to the user's browser instead.
    virtual void navegacion_rechazada(const std::string& etiqueta, const std::string& uri, bool fuera) = 0;
    // Lets one navigation to another origin through, to see what such a page would get if it
    // ever got in; for a chat view, lets its fixture page (served on this machine) load.
    virtual bool forzar_navegacion(const std::string& etiqueta, const std::string& uri) = 0;
    // The outside pages' web context was created (true) or let go (false).
    virtual void contexto_externo(bool vivo) = 0;
    // The outside pages' web context, just made, before any page loads in it.
    virtual void preparar_contexto_externo(WebKitWebContext* contexto) = 0;
    // The file a dialog with this title picks by itself, or nothing (the user answers).
    virtual std::optional<std::string> dialogo(const std::string& titulo, const std::string& filtro) = 0;
};

// Nothing unless the test asked for it. `hay_contexto_externo`: whether the outside pages' web
// context exists now; `aplicacion`: the application the shell works for now (none before it).
std::unique_ptr<PruebaVentana> crear_prueba_ventana(Shell& shell, std::function<bool()> hay_contexto_externo,
                                                   std::function<Aplicacion*()> aplicacion);

}  // namespace app
