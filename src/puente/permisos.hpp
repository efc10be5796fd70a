#pragma once
// Which page may call which of the shell's own commands ("plugin:<name>|<command>": window
// controls, events, images, menus, tray, paths, ...). The tables are fixed: the permission
// manifests of the shell and its plugins, two capabilities (the main windows and the chat views)
// and the table resolved from them. The application's own commands have no manifest: from the
// application's own pages they pass without a lookup; from any other page they are refused.
//
// Everything here is pure and built once; the shell calls `decidir_llamada` for every call it
// receives from a page, from whichever thread handles it.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nucleo/resultado.hpp"

namespace puente {

// A permission of a manifest: the commands it allows or denies, and an optional URL scope.
struct Permiso {
    std::string identificador;            // "allow-close", "deny-open-url", "allow-default-urls"
    std::vector<std::string> permite;     // command names of its plugin
    std::vector<std::string> niega;
    std::vector<std::string> ambito_url;  // URL patterns under the key "url"; usually empty
};

// One plugin's (or one core area's) permissions and its default set. An entry of the default
// set is a permission of the same manifest ("allow-close") or a whole set of another one
// ("core:window:default").
struct Manifiesto {
    std::vector<std::string> por_defecto;
    std::vector<Permiso> permisos;
};

// The 16 manifests by name: "autostart", "core", "core:app", ..., "window-state".
const std::map<std::string, Manifiesto>& manifiestos_permisos();

// A set of permissions granted to windows or web views (by label glob), for local pages.
struct Capacidad {
    std::string identificador;
    std::vector<std::string> ventanas;
    std::vector<std::string> webviews;
    std::vector<std::string> permisos;  // "core:default", "core:window:allow-close", ...
};

// The two capabilities, in the order their grants are listed: chat views, then main windows.
const std::vector<Capacidad>& capacidades();

// A grant of one command. Every grant here is local (the application's own pages) and carries
// no scope; remote grants name a URL pattern.
struct Concesion {
    std::optional<std::string> ambito;
    std::vector<std::string> ventanas;  // globs over the calling view's window label
    std::vector<std::string> webviews;  // globs over the calling web view's label
    bool local = true;
    std::string url_remota;             // the pattern of a remote grant
};

using TablaPermisos = std::map<std::string, std::vector<Concesion>>;

struct TablasResueltas {
    TablaPermisos permitidos;  // full command name → grants, in capability order
    TablaPermisos negados;
};

// Resolves capabilities against manifests: one grant per permission that reaches a command.
// A permission or set that does not exist is skipped (and written to the diagnostics).
TablasResueltas resolver_permisos(const std::map<std::string, Manifiesto>& manifiestos,
                                  const std::vector<Capacidad>& capacidades);

// The resolved tables of this application (101 allowed keys, nothing denied).
const TablasResueltas& tablas_permisos();

// Where a call comes from.
struct Origen {
    bool propia = true;  // a page of the application itself (its own pages, its custom schemes)
    std::string url;     // the page's address, matched against remote grants
};

// The shell's internal command that fetches channel data; never refused.
inline constexpr std::string_view COMANDO_CANAL = "plugin:__canal|leer";

// Decides one call: nothing when it may go on, or the refusal "Command {} not allowed by ACL".
nucleo::Resultado<void> decidir_llamada(std::string_view comando, std::string_view webview,
                                        std::string_view ventana, const Origen& origen);

// The same decision against given tables (tests build their own).
nucleo::Resultado<void> decidir_llamada(const TablasResueltas& tablas, std::string_view comando,
                                        std::string_view webview, std::string_view ventana,
                                        const Origen& origen);

std::string texto_no_permitido(std::string_view comando);

// Glob match: '*' any run of characters, '?' one character, everything else literal.
bool coincide_glob(std::string_view patron, std::string_view texto);

}  // namespace puente
