// The aim trainer's room as the web engine paces it on this host: one window, one web view with
// GPU compositing on demand (as the shell sets it while the room is shown), a WebGL2 canvas.
// It prints, side by side with the display's refresh:
//   - the intervals of requestAnimationFrame over 10 s (median, 95th percentile, rate);
//   - input to picture: from a relative mouse move injected through XTest (what xdotool sends)
//     to the canvas pixels under the pointer changing on screen, read back with XGetImage.
// Runs under Xvfb (perf/aimvyr_sala.sh starts one). No gate: it prints.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kAncho = 800;
constexpr int kAlto = 600;
constexpr int kMuestras = 40;
constexpr double kRefrescoMs = 1000.0 / 60.0;

// Each mouse move flips the colour the next frame clears to: the picture changes on the frame
// that answers the input.
constexpr const char* kPagina = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><style>html,body{margin:0;height:100%;overflow:hidden;background:#000}
canvas{display:block;width:100vw;height:100vh}</style></head><body><canvas></canvas><script>
const c = document.querySelector("canvas");
c.width = innerWidth; c.height = innerHeight;
const gl = c.getContext("webgl2");
if (!gl) webkit.messageHandlers.sala.postMessage(JSON.stringify({paso: "sin_webgl"}));
let blanco = false;
addEventListener("mousemove", () => { blanco = !blanco; });
const intervalos = [];
let antes = null;
const desde = performance.now();
function cuadro(t) {
  if (antes !== null) intervalos.push(t - antes);
  antes = t;
  gl.clearColor(blanco ? 1 : 0, blanco ? 1 : 0, blanco ? 1 : 0, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  if (intervalos !== null && t - desde >= 10000 && !cuadro.dicho) {
    cuadro.dicho = true;
    webkit.messageHandlers.sala.postMessage(JSON.stringify({paso: "ritmo", intervalos}));
  }
  requestAnimationFrame(cuadro);
}
if (gl) requestAnimationFrame(cuadro);
</script></body></html>)HTML";

double percentil(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5))];
}

unsigned long pixel(Display* d, int x, int y) {
  XImage* i = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
  if (!i) return 0;
  unsigned long p = XGetPixel(i, 0, 0) & 0xffffff;
  XDestroyImage(i);
  return p;
}

// Moves the pointer into the window, then times each move until the pixel under it changes.
void medir_entrada(int x, int y) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::printf("{\"paso\":\"sin_pantalla\"}\n");
    return;
  }
  XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
  XFlush(d);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::vector<double> ms;
  for (int i = 0; i < kMuestras; ++i) {
    const unsigned long antes = pixel(d, x, y);
    const auto t0 = std::chrono::steady_clock::now();
    XTestFakeRelativeMotionEvent(d, (i % 2) ? -3 : 3, 0, CurrentTime);
    XFlush(d);
    double dt = -1;
    while (true) {
      const double pasado = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (pixel(d, x, y) != antes) {
        dt = pasado;
        break;
      }
      if (pasado > 500) break;
    }
    if (dt >= 0) ms.push_back(dt);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  XCloseDisplay(d);
  std::printf("input to picture: median %.1f ms, 95th %.1f ms over %zu moves (of %d)  |  one refresh: %.1f ms  |  ratio %.2f\n",
              percentil(ms, 0.5), percentil(ms, 0.95), ms.size(), kMuestras, kRefrescoMs, percentil(ms, 0.5) / kRefrescoMs);
}

void al_mensaje(WebKitUserContentManager*, WebKitJavascriptResult* r, gpointer) {
  JSCValue* v = webkit_javascript_result_get_js_value(r);
  char* texto = jsc_value_to_string(v);
  std::string s = texto ? texto : "";
  g_free(texto);
  if (s.find("sin_webgl") != std::string::npos) {
    std::printf("WebGL2 did not start in the web view\n");
    gtk_main_quit();
    return;
  }
  // {"paso":"ritmo","intervalos":[…]}
  std::vector<double> iv;
  auto a = s.find('[');
  auto b = s.rfind(']');
  if (a != std::string::npos && b != std::string::npos) {
    std::string lista = s.substr(a + 1, b - a - 1);
    for (char* p = lista.data(); *p;) {
      char* fin = nullptr;
      double x = std::strtod(p, &fin);
      if (fin == p) break;
      iv.push_back(x);
      p = fin;
      while (*p == ',') ++p;
    }
  }
  const double med = percentil(iv, 0.5);
  std::printf("requestAnimationFrame over 10 s: %zu frames, median %.2f ms (%.1f Hz), 95th %.2f ms  |  display: %.2f ms (60 Hz)\n",
              iv.size(), med, med > 0 ? 1000 / med : 0, percentil(iv, 0.95), kRefrescoMs);
  std::fflush(stdout);
  std::thread([] {
    medir_entrada(kAncho / 2, kAlto / 2);
    std::fflush(stdout);
    g_idle_add(+[](gpointer) -> gboolean {
      gtk_main_quit();
      return G_SOURCE_REMOVE;
    }, nullptr);
  }).detach();
}

}  // namespace

int main(int argc, char** argv) {
  // As the program's shell starts the engine (see ShellGtk).
  setenv("WEBKIT_SKIA_GPU_PAINTING_THREADS", "0", 0);
  XInitThreads();
  gtk_init(&argc, &argv);
  GtkWidget* w = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_decorated(GTK_WINDOW(w), FALSE);
  gtk_window_set_default_size(GTK_WINDOW(w), kAncho, kAlto);
  gtk_window_move(GTK_WINDOW(w), 0, 0);
  WebKitUserContentManager* contenido = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(contenido, "sala");
  g_signal_connect(contenido, "script-message-received::sala", G_CALLBACK(al_mensaje), nullptr);
  GtkWidget* vista = webkit_web_view_new_with_user_content_manager(contenido);
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(vista)),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_ON_DEMAND);
  gtk_container_add(GTK_CONTAINER(w), vista);
  g_signal_connect(w, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(vista), kPagina, "http://127.0.0.1/");
  gtk_widget_show_all(w);
  gtk_main();
  return 0;
}
