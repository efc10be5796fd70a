// The floor the program is measured against: one GTK window, one web view, a tiny page from
// memory, nothing else. It speaks the window-test program's lines on standard output, so one
// script drives both: {"paso":"listo","pintura_epoca_ms":...} once the page has painted, and
// {"paso":"en_reposo"} once SIGUSR2 has hidden the window.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Two frames after the load bound the first paint from above, as the program's own test drive
// measures it; the paint entry is used when the engine gives one.
constexpr const char* kPagina = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>minimo</title>
<style>body { margin: 0; background: #07080f; color: #e8e8f0; font: 14px sans-serif; }</style>
</head><body><h1>Hola</h1><p>Una ventana, una vista.</p>
<script>
const cuadro = () => new Promise(r => requestAnimationFrame(() => r()));
addEventListener("load", async () => {
  await cuadro(); await cuadro();
  const p = performance.getEntriesByType("paint").find(e => e.name === "first-contentful-paint")
    || performance.getEntriesByType("paint")[0];
  const ms = p ? performance.timeOrigin + p.startTime : performance.timeOrigin + performance.now();
  webkit.messageHandlers.minimo.postMessage(JSON.stringify({paso: "listo", pintura_epoca_ms: ms, navegacion_epoca_ms: performance.timeOrigin}));
});
</script></body></html>)HTML";

GtkWidget* ventana = nullptr;

void al_mensaje(WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer) {
    // The page writes the whole line: its first paint and when its navigation started.
    char* linea = jsc_value_to_string(webkit_javascript_result_get_js_value(r));
    std::printf("%s\n", linea);
    g_free(linea);
    std::fflush(stdout);
}

gboolean al_usr2(gpointer) {
    gtk_widget_hide(ventana);
    std::printf("{\"paso\":\"en_reposo\"}\n");
    std::fflush(stdout);
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    WebKitUserContentManager* contenido = webkit_user_content_manager_new();
    g_signal_connect(contenido, "script-message-received::minimo", G_CALLBACK(al_mensaje), nullptr);
    webkit_user_content_manager_register_script_message_handler(contenido, "minimo");
    GtkWidget* vista = webkit_web_view_new_with_user_content_manager(contenido);
    ventana = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // As large as the program's own first window (92 % of the monitor each way): the engine's
    // backing store and every frame it paints grow with the window.
    GdkDisplay* pantalla = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(pantalla);
    if (!monitor) monitor = gdk_display_get_monitor(pantalla, 0);
    GdkRectangle area{0, 0, 1280 * 100 / 92, 800 * 100 / 92};
    if (monitor) gdk_monitor_get_geometry(monitor, &area);
    gtk_window_set_default_size(GTK_WINDOW(ventana), area.width * 92 / 100, area.height * 92 / 100);
    gtk_container_add(GTK_CONTAINER(ventana), vista);
    g_signal_connect(ventana, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_unix_signal_add(SIGUSR2, al_usr2, nullptr);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(vista), kPagina, "about:blank");
    gtk_widget_show_all(ventana);
    gtk_main();
    return EXIT_SUCCESS;
}
