#pragma once
// The window test's script of user steps (KESTRUN_PRUEBA_GUION names its file): the steps a user
// takes in the application's pages, played in the main view through the real web engine, one
// after another, with the few a user takes outside the page (minimising the window and bringing
// it back, the mouse wheel over the page) done by the drive itself.
//
// The file is a script for the main page that sets `window.__pasos` to a list of steps:
//   {nombre, hacer: async (k) => result}   runs in the page; `k` holds the helpers below
//   {nombre, nativo: "minimizar" | "restaurar" | "rueda"}   done by the drive on the main window
//   {nombre, nativo: "dialogo", ruta}    the next file dialog picks `ruta` by itself
//   {nombre, nativo: "esperar", ruta}    waits (ten minutes at most) until the file `ruta` exists:
//                                        the test's sign that what the user does outside is done
// Each step's end is one line {"paso": "guion", "nombre", "resultado"}. The application may close
// its main window under a step (it does while a game runs) and make it anew later: that step then
// ends once the new window's page has loaded, with the result {"ventana_nueva": true}, and the
// script goes on in the new page. A step that throws ends
// the drive with {"paso": "guion_fallido", "nombre", "mensaje"} and exit code 2. After the last
// step comes {"paso": "guion_hecho"}; quitting is a step of its own (the user closes the window).
//
// The page's helpers, `k`:
//   k.hasta(f, ms, que)    waits (checking each 50 ms, at most ms) until f() gives something
//   k.el(selector, texto)  the first element matching both (texto: part of its text), or null
//   k.clic(selector, texto, ms)   waits for it, then clicks it as a user does
//   k.escribir(selector, valor, ms)   types a value into a field, as a user does
//   k.invocar(cmd, args)   a command through the page's bridge
//   k.ir(clave)            opens a sidebar entry and waits for its page
#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace app {

class Shell;

class GuionVentana {
public:
    virtual ~GuionVentana() = default;
    // What the next file dialog picks by itself, as a step before said; nothing: the user answers.
    virtual std::optional<std::string> dialogo() = 0;
    // The main window's page loaded (again): in a new view when the window was made anew.
    virtual void vista_nueva(WebKitWebView* vista) = 0;
};

// Plays the script once, in `vista` (the main window's page), while the object lives.
std::unique_ptr<GuionVentana> correr_guion(Shell& shell, WebKitWebView* vista, const std::string& archivo);

// Checks `listo` every `cada_ms` on the main loop until it holds or `limite_ms` pass, then calls
// `luego` either way.
void esperar_en_bucle(std::function<bool()> listo, std::function<void()> luego, int limite_ms, int cada_ms);

}  // namespace app
