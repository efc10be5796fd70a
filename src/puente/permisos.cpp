/*
 * Decides whether a page may call a command, from tables built out of constant lists. The
 * manifests say which commands each permission covers, the capabilities say which window and web
 * view labels hold which permissions, and resolver_permisos joins the two into rows keyed by full
 * command name. decidir_llamada then needs only a row lookup and a label match per call. The
 * manifests, capabilities and resolved tables are each built on first use and stay constant
 * afterwards, so later calls share them without a lock.
 */
#include "puente/permisos.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <initializer_list>
#include <set>

#include "nucleo/diag.hpp"

namespace puente {

namespace {

using Lista = std::initializer_list<const char*>;

// Permission identifiers use hyphens where command names use underscores: "open_url" gives
// "open-url".
std::string con_guiones(std::string_view comando) {
    std::string s(comando);
    std::replace(s.begin(), s.end(), '_', '-');
    return s;
}

// The usual manifest: an allow- and a deny- permission for each command, allowing or denying
// exactly that command.
Manifiesto manifiesto(const std::vector<const char*>& comandos, std::vector<std::string> por_defecto) {
    Manifiesto m;
    m.por_defecto = std::move(por_defecto);
    for (const char* c : comandos) {
        // Only the identifier is hyphenated. The command keeps its underscores, because the
        // resolved key is built from it and must equal the name a page sends: "allow-set-title"
        // covers "set_title".
        m.permisos.push_back({"allow-" + con_guiones(c), {c}, {}, {}});
        m.permisos.push_back({"deny-" + con_guiones(c), {}, {c}, {}});
    }
    return m;
}

// Builds the identifiers the same way as manifiesto. If the two spellings differed, the resolver
// would not find the permission and would skip it, leaving the command without its grant.
std::vector<std::string> permitir(Lista comandos) {
    std::vector<std::string> v;
    for (const char* c : comandos) v.push_back("allow-" + con_guiones(c));
    return v;
}

// The commands each area of the shell offers. The default sets are those the pages need: the
// read-only queries and events; nothing of the plugins the native code drives itself.
const Lista APP_DEFECTO = {"version", "name", "identifier", "bundle_type", "register_listener",
                           "remove_listener", "supports_multiple_windows", "shell_version"};
// The RESTO lists hold commands that have permissions but are not in their area's default set. A
// page gets one only when a capability names its permission, and for this list none does.
const Lista APP_RESTO = {"show", "hide", "default_window_icon", "set_theme", "data_store_identifiers",
                         "remove_data_store", "set_dock_visibility", "exit"};
const Lista EVENTO = {"listen", "unlisten", "emit", "emit_to"};
const Lista IMAGEN = {"new", "from_bytes", "from_path", "rgba", "size"};
const Lista MENU = {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get",
                    "popup", "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text",
                    "is_enabled", "set_enabled", "set_accelerator", "is_checked", "set_checked", "set_icon",
                    "set_as_help_menu", "set_as_windows_menu"};
const Lista RUTA = {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
                    "is_absolute"};
const Lista RECURSOS = {"close"};
const Lista BANDEJA = {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
                       "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click",
                       "rect"};
const Lista WEBVIEW_DEFECTO = {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"};
const Lista WEBVIEW_RESTO = {"create_webview", "create_webview_window", "webview_close", "set_webview_size",
                             "set_webview_position", "set_webview_focus", "set_webview_zoom", "webview_hide",
                             "webview_show", "print", "reparent", "clear_all_browsing_data",
                             "set_webview_background_color", "set_webview_auto_resize"};
const Lista VENTANA_DEFECTO = {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
                               "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused",
                               "is_decorated", "is_resizable", "is_maximizable", "is_minimizable", "is_closable",
                               "is_visible", "is_enabled", "is_always_on_top", "title", "current_monitor",
                               "primary_monitor", "monitor_from_point", "available_monitors", "cursor_position",
                               "theme", "activity_name", "scene_identifier", "internal_toggle_maximize"};
// The capabilities below pick nine of these by name, among them "close", "minimize" and
// "start_dragging". The others stay refused to pages.
const Lista VENTANA_RESTO = {
    "create", "center", "request_user_attention", "set_resizable", "set_maximizable", "set_minimizable",
    "set_closable", "set_title", "maximize", "unmaximize", "minimize", "unminimize", "show", "hide", "close",
    "destroy", "set_decorations", "set_shadow", "set_effects", "set_always_on_top", "set_always_on_bottom",
    "set_content_protected", "set_size", "set_min_size", "set_max_size", "set_size_constraints", "set_position",
    "set_fullscreen", "set_simple_fullscreen", "set_focus", "set_focusable", "set_skip_taskbar",
    "set_cursor_grab", "set_cursor_visible", "set_cursor_icon", "set_cursor_position",
    "set_ignore_cursor_events", "start_dragging", "start_resize_dragging", "set_badge_count",
    "set_badge_label", "set_overlay_icon", "set_progress_bar", "set_icon", "set_visible_on_all_workspaces",
    "set_title_bar_style", "set_theme", "set_enabled", "set_background_color", "toggle_maximize",
    "is_always_on_bottom"};
const Lista NOTIFICACION = {"notify", "request_permission", "is_permission_granted", "register_action_types",
                            "register_listener", "remove_listener", "cancel", "get_pending", "get_active",
                            "remove_active", "check_permissions", "show", "batch", "list_channels",
                            "create_channel", "delete_channel", "permission_state"};
const Lista AUTOARRANQUE = {"enable", "disable", "is_enabled"};
const Lista ACTUALIZADOR = {"check", "download", "install", "download_and_install"};
const Lista ESTADO_VENTANA = {"filename", "restore_state", "save_window_state"};

std::vector<const char*> unir(Lista a, Lista b) {
    std::vector<const char*> v(a.begin(), a.end());
    v.insert(v.end(), b.begin(), b.end());
    return v;
}

std::map<std::string, Manifiesto> construir_manifiestos() {
    std::map<std::string, Manifiesto> m;

    m["autostart"] = manifiesto(AUTOARRANQUE, permitir(AUTOARRANQUE));

    // "core" has no permissions of its own, only the default sets of nine areas. Their names
    // contain a colon, which tells the resolver to take them in full and not to look for them
    // inside "core".
    Manifiesto core;
    for (const char* area : {"path", "event", "window", "webview", "app", "image", "resources", "menu", "tray"})
        core.por_defecto.push_back(fmt::format("core:{}:default", area));
    m["core"] = std::move(core);

    m["core:app"] = manifiesto(unir(APP_DEFECTO, APP_RESTO), permitir(APP_DEFECTO));
    m["core:event"] = manifiesto(EVENTO, permitir(EVENTO));
    m["core:image"] = manifiesto(IMAGEN, permitir(IMAGEN));
    m["core:menu"] = manifiesto(MENU, permitir(MENU));
    m["core:path"] = manifiesto(RUTA, permitir(RUTA));
    m["core:resources"] = manifiesto(RECURSOS, permitir(RECURSOS));
    m["core:tray"] = manifiesto(BANDEJA, permitir(BANDEJA));
    m["core:webview"] = manifiesto(unir(WEBVIEW_DEFECTO, WEBVIEW_RESTO), permitir(WEBVIEW_DEFECTO));
    m["core:window"] = manifiesto(unir(VENTANA_DEFECTO, VENTANA_RESTO), permitir(VENTANA_DEFECTO));

    // The dialog's ask, confirm and message all show a message box.
    Manifiesto dialogo;
    // Built by hand because manifiesto would tie "allow-ask" to a command named "ask". Here
    // "dialog:allow-ask" resolves to "plugin:dialog|message", and denying any one of the three
    // would deny that shared command to the same views.
    dialogo.por_defecto = {"allow-message", "allow-save", "allow-open"};
    for (const char* p : {"ask", "confirm", "message"}) {
        dialogo.permisos.push_back({fmt::format("allow-{}", p), {"message"}, {}, {}});
        dialogo.permisos.push_back({fmt::format("deny-{}", p), {}, {"message"}, {}});
    }
    for (const char* c : {"save", "open"}) {
        dialogo.permisos.push_back({fmt::format("allow-{}", c), {c}, {}, {}});
        dialogo.permisos.push_back({fmt::format("deny-{}", c), {}, {c}, {}});
    }
    m["dialog"] = std::move(dialogo);

    m["notification"] = manifiesto(NOTIFICACION, permitir(NOTIFICACION));

    Manifiesto abridor = manifiesto({"open_url", "open_path", "reveal_item_in_dir"},
                                    {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"});
    // Names URL patterns and no command, so resolving it adds no row to the tables.
    abridor.permisos.push_back({"allow-default-urls", {}, {}, {"mailto:*", "tel:*", "http://*", "https://*"}});
    m["opener"] = std::move(abridor);

    // No capability names this manifest, nor those of autostart, dialog, notification, opener and
    // window-state. Their default sets therefore grant nothing, and a page that calls
    // "plugin:updater|check" is refused.
    m["updater"] = manifiesto(ACTUALIZADOR, permitir(ACTUALIZADOR));
    m["window-state"] = manifiesto(ESTADO_VENTANA, permitir(ESTADO_VENTANA));
    return m;
}

// The chat views are matched by web view label and the main windows by window label, so a view
// inside "main" gets the second set whatever its own label is. "core:default" reaches 92 commands,
// the first capability adds five more and the second another four, which makes the 101 allowed
// keys. "allow-is-maximized" and "allow-is-fullscreen" are already in the default set and only add
// a repeated grant.
std::vector<Capacidad> construir_capacidades() {
    return {
        {"vistas-chat",
         {},
         {"chat-teamspeak", "chats-barra", "chats-fondo", "opciones-chat"},
         {"core:default", "core:window:allow-close", "core:window:allow-minimize",
          "core:window:allow-toggle-maximize", "core:window:allow-start-dragging",
          "core:window:allow-start-resize-dragging", "core:window:allow-is-maximized"}},
        {"ventanas-principales",
         {"main", "replay-chat"},
         {},
         {"core:default", "core:window:allow-close", "core:window:allow-minimize",
          "core:window:allow-toggle-maximize", "core:window:allow-start-dragging",
          "core:window:allow-start-resize-dragging", "core:window:allow-is-maximized",
          "core:window:allow-is-fullscreen", "core:window:allow-set-focus", "core:window:allow-set-fullscreen",
          "core:window:allow-show", "core:window:allow-unminimize"}},
    };
}

// "core:window" → "window": the name under which the pages call the area's commands.
std::string_view nombre_plugin(std::string_view manifiesto) {
    if (manifiesto.rfind("core:", 0) == 0) return manifiesto.substr(5);
    return manifiesto;
}

// Expands the permissions of one capability into `salida`, which the capabilities share. It holds
// references, so the manifests, the capability and the tables must outlive it.
struct Resolutor {
    const std::map<std::string, Manifiesto>& manifiestos;
    const Capacidad& cap;
    TablasResueltas& salida;
    std::set<std::string> visitados;  // guards against a set that names itself

    Concesion concesion() const { return {std::nullopt, cap.ventanas, cap.webviews, true, {}}; }

    // `id` is "<manifest>:<permission>" or "<manifest>:default" or "<manifest>" alone
    // (its default set).
    void resolver(const std::string& id) {
        std::string manifiesto_nombre, permiso;
        // The whole identifier is tried as a manifest first, since "core:window" would otherwise
        // split into manifest "core" and permission "window". After that the last colon divides:
        // "core:window:allow-close" gives "core:window" and "allow-close".
        if (manifiestos.count(id)) {
            manifiesto_nombre = id;
            permiso = "default";
        } else {
            auto dos_puntos = id.rfind(':');
            if (dos_puntos == std::string::npos) {
                nucleo::diag("permisos", "permiso desconocido {}", id);
                return;
            }
            manifiesto_nombre = id.substr(0, dos_puntos);
            permiso = id.substr(dos_puntos + 1);
        }
        auto m = manifiestos.find(manifiesto_nombre);
        if (m == manifiestos.end()) {
            nucleo::diag("permisos", "manifiesto desconocido en {}", id);
            return;
        }
        if (permiso == "default") {
            std::string clave = manifiesto_nombre + ":default";
            // A failed insert means this set is already being expanded further up, so going on
            // would never end. The name is erased after the loop, so a set reached twice by
            // separate routes is expanded twice and its grants repeat, which does not change a
            // decision.
            if (!visitados.insert(clave).second) return;
            for (const std::string& p : m->second.por_defecto) {
                // A default set names its own permissions bare and other sets in full.
                if (p.find(':') != std::string::npos)
                    resolver(p);
                else
                    resolver(manifiesto_nombre + ":" + p);
            }
            visitados.erase(clave);
            return;
        }
        auto p = std::find_if(m->second.permisos.begin(), m->second.permisos.end(),
                              [&](const Permiso& x) { return x.identificador == permiso; });
        if (p == m->second.permisos.end()) {
            nucleo::diag("permisos", "permiso desconocido {}", id);
            return;
        }
        // "core:window:allow-close" becomes the key "plugin:window|close". The first grant creates
        // the row and later ones are appended, which keeps capability order.
        std::string_view plugin = nombre_plugin(manifiesto_nombre);
        for (const std::string& c : p->permite)
            salida.permitidos[fmt::format("plugin:{}|{}", plugin, c)].push_back(concesion());
        for (const std::string& c : p->niega)
            salida.negados[fmt::format("plugin:{}|{}", plugin, c)].push_back(concesion());
    }
};

// The origin must fit first: a local grant looks only at `propia`, a remote one needs a foreign
// page whose address matches its pattern. After that one matching label is enough, of the web view
// or of the window. A grant with both lists empty matches nobody.
bool concede(const Concesion& c, std::string_view webview, std::string_view ventana, const Origen& origen) {
    bool contexto = c.local ? origen.propia : (!origen.propia && coincide_glob(c.url_remota, origen.url));
    if (!contexto) return false;
    for (const std::string& p : c.webviews)
        if (coincide_glob(p, webview)) return true;
    for (const std::string& p : c.ventanas)
        if (coincide_glob(p, ventana)) return true;
    return false;
}

bool alguna(const TablaPermisos& t, std::string_view comando, std::string_view webview, std::string_view ventana,
            const Origen& origen) {
    auto it = t.find(std::string(comando));
    // A missing row means "not denied" in one table and "not granted" in the other, so the caller
    // has to tell the two apart.
    if (it == t.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const Concesion& c) { return concede(c, webview, ventana, origen); });
}

}  // namespace

const std::map<std::string, Manifiesto>& manifiestos_permisos() {
    static const std::map<std::string, Manifiesto> m = construir_manifiestos();
    return m;
}

const std::vector<Capacidad>& capacidades() {
    static const std::vector<Capacidad> c = construir_capacidades();
    return c;
}

TablasResueltas resolver_permisos(const std::map<std::string, Manifiesto>& manifiestos,
                                  const std::vector<Capacidad>& caps) {
    TablasResueltas t;
    for (const Capacidad& cap : caps) {
        // A fresh Resolutor for each capability, so both expand "core:default" in full. The row
        // "plugin:path|join" thus holds two grants, the chat views' and then the main windows'.
        Resolutor r{manifiestos, cap, t, {}};
        for (const std::string& p : cap.permisos) r.resolver(p);
    }
    return t;
}

const TablasResueltas& tablas_permisos() {
    static const TablasResueltas t = resolver_permisos(manifiestos_permisos(), capacidades());
    return t;
}

std::string texto_no_permitido(std::string_view comando) {
    return fmt::format("Command {} not allowed by ACL", comando);
}

nucleo::Resultado<void> decidir_llamada(std::string_view comando, std::string_view webview, std::string_view ventana,
                                        const Origen& origen) {
    return decidir_llamada(tablas_permisos(), comando, webview, ventana, origen);
}

nucleo::Resultado<void> decidir_llamada(const TablasResueltas& tablas, std::string_view comando,
                                        std::string_view webview, std::string_view ventana, const Origen& origen) {
    // Has to come first: the channel command has no manifest, so the rule for ungranted plugin
    // commands below would refuse it.
    if (comando == COMANDO_CANAL) return nucleo::hecho();
    const bool de_plugin = comando.rfind("plugin:", 0) == 0;
    // Denials are looked up before grants, so a denial wins when both match the same view. What
    // matches neither is decided by its name and origin: a plugin command is refused, and another
    // command passes only from the application's own pages. For example, "plugin:window|set_focus"
    // from the view "chats-barra" is refused unless its window is "main" or "replay-chat".
    if (alguna(tablas.negados, comando, webview, ventana, origen)) return nucleo::fallo(texto_no_permitido(comando));
    if (alguna(tablas.permitidos, comando, webview, ventana, origen)) return nucleo::hecho();
    if (de_plugin || !origen.propia) return nucleo::fallo(texto_no_permitido(comando));
    return nucleo::hecho();
}

bool coincide_glob(std::string_view patron, std::string_view texto) {
    // Iterative match with one back-tracking point for the last '*'.
    std::size_t p = 0, t = 0, estrella = std::string_view::npos, marca = 0;
    while (t < texto.size()) {
        if (p < patron.size() && (patron[p] == '?' || patron[p] == texto[t])) {
            ++p;
            ++t;
        } else if (p < patron.size() && patron[p] == '*') {
            estrella = p++;
            marca = t;
        } else if (estrella != std::string_view::npos) {
            // On a mismatch the last '*' takes one more character and the match restarts just
            // after it. With "*-chat" and "a-b-chat" the first '-' fits, 'b' fails against 'c',
            // and the retries move on to the second '-', from where the rest fits.
            p = estrella + 1;
            t = ++marca;
        } else {
            return false;
        }
    }
    while (p < patron.size() && patron[p] == '*') ++p;
    // Text that ends early matches only if nothing but '*' is left in the pattern: "main" does not
    // match "mai", while "main*" matches "main".
    return p == patron.size();
}

}  // namespace puente
