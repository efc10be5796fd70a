#pragma once
// The window test's drive, active only with KESTRUN_PRUEBA_VENTANA=1: once the main page has
// loaded it checks that the page painted, calls commands through the bridge, sends a native
// event and waits for the page to hear it, printing one JSON line per step on standard output.
// With KESTRUN_PRUEBA_CLIP naming a WebM file it also serves that file as the clip
// "clips://localhost/prueba.webm" and plays it in the page. With KESTRUN_PRUEBA_NAVEGACION=1 it
// tries to take the main view away from the application's pages, then forces a page of another
// origin in and reports what that page got. With KESTRUN_PRUEBA_DIALOGO naming a file, file
// dialogs pick that file by themselves, and the page adds it as a game without a launcher, hides
// it and gives it back, reporting the library after each step. Then it waits (bounded) for a second start of the
// program and ends.
#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace app {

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
    // ever got in.
    virtual bool forzar_navegacion(const std::string& etiqueta, const std::string& uri) = 0;
    // The file a dialog with this title picks by itself, or nothing (the user answers).
    virtual std::optional<std::string> dialogo(const std::string& titulo, const std::string& filtro) = 0;
};

// Nothing unless the test asked for it.
std::unique_ptr<PruebaVentana> crear_prueba_ventana(Shell& shell);

}  // namespace app
