/*
 * Makes the access code, builds the page that asks for it and turns the stored settings into
 * server options. The code lives in the settings: building the options creates and saves one when
 * the stored one has the wrong length, so the options leave here with a six-character code. Text
 * placed in the page goes through the escaper first.
 */
#include "tvvyr/web/codigo.hpp"

#include <sodium.h>

#include <fmt/format.h>

#include "idioma/idioma.hpp"
#include "nucleo/aleatorio.hpp"

namespace tvvyr::web {

std::string nuevo_codigo() {
    (void)nucleo::iniciar_sodium();
    // The system's generator with rejection sampling: every code is equally likely, so a TV that
    // guesses has no better odds than one in a million per try.
    return fmt::format("{:06}", ::randombytes_uniform(1'000'000));
}

// Reads each input character once, so the "&" of an entity just written is not escaped again:
// "<b>" becomes "&lt;b&gt;". The single quote passes unchanged, so the result suits element text
// and double-quoted attributes.
std::string escapar_html(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&': r += "&amp;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            case '"': r += "&quot;"; break;
            default: r += c;
        }
    }
    return r;
}

// The message is escaped before it is wrapped in its paragraph, because `aviso` goes into the page
// as markup. Braces in the style sheet are doubled since the whole page is a format string. The
// form sends the code to "/" as the query parameter "c".
std::string pagina_codigo(const std::optional<std::string>& mensaje) {
    std::string aviso;
    if (mensaje) aviso = "<p style=\"color:#ff5470;font-size:26px\">" + escapar_html(*mensaje) + "</p>";
    return fmt::format(
        "<!doctype html><html><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>Vornelle TVvyr</title><style>"
        "html,body{{margin:0;height:100%;background:#07080f;color:#fff;font-family:Arial,Helvetica,sans-serif}}"
        " body{{display:flex;align-items:center;justify-content:center;text-align:center}} "
        "h1{{color:#3ddcff;font-size:48px;margin:0 0 10px}}p{{font-size:28px;margin:12px}} "
        "input{{font-size:56px;width:4.5em;text-align:center;letter-spacing:.2em;border-radius:14px;border:3px solid "
        "#3ddcff;background:#11131f;color:#fff;padding:8px}}button{{font-size:36px;padding:14px 40px;border-radius:14px;"
        "border:0;background:#3ddcff;color:#07080f;font-weight:bold;margin-left:16px}} "
        "button:focus,input:focus{{outline:4px solid #fff}}</style></head><body><div>"
        "<h1>Vornelle TVvyr</h1><p>{}</p>"
        "<form method=\"get\" action=\"/\"><input name=\"c\" inputmode=\"numeric\" maxlength=\"6\" autofocus>"
        "<button type=\"submit\">{}</button></form>{}</div></body></html>",
        escapar_html(idioma::traducir("Escribe el código que sale en Kestrun, en TVvyr")), escapar_html(idioma::traducir("Ver")),
        aviso);
}

Opciones opciones_desde_ajustes(Ajustes& a) {
    // Only the length is tested, so an empty code counts as missing. The caller's `a` is changed
    // as well as saved; callers hold the settings lock across the read and this call so that no
    // other change slips in between.
    if (a.codigo_web.size() != 6) {
        a.codigo_web = nuevo_codigo();
        guardar_ajustes(a);
    }
    Opciones o;
    o.codigo = a.codigo_web;
    o.calidad = a.calidad_web.empty() ? "media" : a.calidad_web;
    o.sonido = a.sonido_web.empty() ? "tv" : a.sonido_web;
    o.monitor = a.monitor_web;
    return o;
}

}  // namespace tvvyr::web
