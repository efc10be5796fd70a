#include "app/gtk/prueba_ventana.hpp"

#include <cairo.h>
#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>

#include "app/aplicacion.hpp"
#include "app/entrada.hpp"
#include "app/esquemas.hpp"
#include "app/gtk/guion_ventana.hpp"
#include "app/shell.hpp"
#include "bench/gpu/opciones.hpp"
#include "plataforma/prueba/autoridad_de_prueba.hpp"
#include "plataforma/prueba/destinos_abiertos.hpp"
#include "plataforma/prueba/nombres_de_prueba.hpp"
#include "nucleo/eventos.hpp"
#include "nucleo/json.hpp"
#include "replay/estado.hpp"

namespace app {

namespace {

// Runs in the page: waits for two frames, then reports what the page shows and asks the
// native side through both message handlers.
constexpr const char* kFasePagina = R"JS(
const cuadro = () => new Promise(r => requestAnimationFrame(() => r()));
await cuadro(); await cuadro();
const r = {};
// Paint timing may be off in this engine: two frames after load bound the first paint from above.
r.cuadro_epoca_ms = performance.timeOrigin + performance.now();
r.titulo = document.title;
r.elementos = document.body ? document.body.getElementsByTagName('*').length : 0;
r.texto = document.body ? document.body.innerText.slice(0, 200) : '';
r.tienda = window.__TIENDA_MS__;
r.kestrun = typeof window.__KESTRUN__;
r.vista = window.__VISTA__ === undefined ? null : window.__VISTA__;
r.agente = navigator.userAgent;
// The page's policy is in force: a script written into the page does not run.
{ const s = document.createElement('script'); s.textContent = 'window.__enLinea = true'; document.head.append(s); }
r.guion_en_linea = window.__enLinea === true ? 'ejecutado' : 'bloqueado';
const h = window.webkit.messageHandlers;
const fallo = async (m) => { try { await h.kestrun.postMessage(m); return 'sin error'; } catch (e) { return String(e && e.message !== undefined ? e.message : e); } };
r.version = await h.kestrun.postMessage({cmd: 'plugin:app|version', args: {}});
r.inexistente = await fallo({cmd: 'prueba_no_existe', args: {}});
r.acl = await fallo({cmd: 'plugin:opener|open_url', args: {url: 'https://example.org/'}});
r.maximizada = await h.kestrun_ventana.postMessage({op: 'maximizada', args: {}});
const previo = window.__kestrunEvento;
window.__pruebaEvento = new Promise(res => {
  window.__kestrunEvento = (n, c) => { if (n === 'prueba_ventana') res(c); if (typeof previo === 'function') previo(n, c); };
});
// On a first start the welcome shows over the main view: what it says of the system, and what
// the sidebar offers, as the native side told the page.
const hasta = async (f, ms) => {
  const fin = Date.now() + ms;
  for (;;) { const v = f(); if (v || Date.now() > fin) return v; await new Promise(res => setTimeout(res, 50)); }
};
// Waited for only where the page will show it: it asks the native side the same question at its
// start, and a run whose welcome was seen before would otherwise wait out the whole bound.
const general = await h.kestrun.postMessage({cmd: 'general_estado', args: {}});
const bienvenida = general && general.bienvenida === false ? await hasta(() => document.querySelector('.bienvenida'), 30000)
                                                           : document.querySelector('.bienvenida');
r.bienvenida = bienvenida ? bienvenida.innerText.slice(0, 400) : null;
r.barra = [...document.querySelectorAll('.barra-lateral [data-tour]')].map(e => e.getAttribute('data-tour'));
r.sistema = await h.kestrun.postMessage({cmd: 'sistema_info', args: {}});
// The same answer asked for as its JSON text, as the page's bridge asks: one string.
r.sistema_texto = await h.kestrun.postMessage({cmd: 'sistema_info', args: {}, texto: true});
r.version_texto = await h.kestrun.postMessage({cmd: 'plugin:app|version', args: {}, texto: true});
r.inexistente_texto = await fallo({cmd: 'prueba_no_existe', args: {}, texto: true});
// The recorder's page state and estimate, from the encoders this machine really has.
r.grabador = await h.kestrun.postMessage({cmd: 'replay_estado', args: {}});
r.calculo = await h.kestrun.postMessage({cmd: 'replay_calcular', args: {ajustes: {codificador: 'cpu', formato: 'h264'}, segundos: 9000}});
// The library's first cards, which the page marks once they are on screen; waited for only where
// the run's library has games (esperar_tarjetas, set before this script).
const tarjetas = esperar_tarjetas ? await hasta(() => performance.getEntriesByName('tarjetas')[0], 60000)
                                  : performance.getEntriesByName('tarjetas')[0];
r.tarjetas_epoca_ms = tarjetas ? performance.timeOrigin + tarjetas.startTime : null;
const pintura = performance.getEntriesByType('paint').find(e => e.name === 'first-contentful-paint')
  || performance.getEntriesByType('paint')[0];
r.pintura_epoca_ms = pintura ? performance.timeOrigin + pintura.startTime : null;
// Where the start went, for perf/: the navigation's own marks, in ms from its start, when it has
// them (a document handed over with its load has none), and the page's.
const nav = performance.getEntriesByType('navigation')[0];
r.navegacion_epoca_ms = performance.timeOrigin;
r.marcas_ms = nav ? {respuesta: nav.responseEnd, interactivo: nav.domInteractive, contenido: nav.domContentLoadedEventEnd,
                     cargado: nav.loadEventEnd} : {};
r.marcas_ms.pintura = pintura ? pintura.startTime : null;
for (const m of performance.getEntriesByType('mark')) r.marcas_ms[m.name] = m.startTime;
return r;
)JS";

// The library page's round with a game without a launcher: added through the (scripted) file
// dialog, listed, hidden, listed, given back, listed.
constexpr const char* kFaseBiblioteca = R"JS(
const h = window.webkit.messageHandlers.kestrun;
const ids = l => Array.isArray(l) ? l.map(j => j.id) : l;
const r = {};
r.anadido = await h.postMessage({cmd: 'sueltos_anadir_juego', args: {}});
const primera = await h.postMessage({cmd: 'listar_juegos', args: {}});
r.primera = ids(primera);
const id = Array.isArray(primera) && primera.length ? primera[0].id : '';
r.nombre = Array.isArray(primera) && primera.length ? primera[0].nombre : null;
r.quitado = await h.postMessage({cmd: 'clasificar_quitar', args: {id, esJuego: true}});
r.ocultos = ids(await h.postMessage({cmd: 'clasificar_ocultos', args: {}}));
r.segunda = ids(await h.postMessage({cmd: 'listar_juegos', args: {}}));
r.devuelto = await h.postMessage({cmd: 'clasificar_devolver', args: {id}});
r.tercera = ids(await h.postMessage({cmd: 'listar_juegos', args: {}}));
return r;
)JS";

// The welcome's heading in the page's language: only its letters of a script the brand face lacks
// (Chinese, Japanese, Arabic), drawn with the heading's own font stack, against as many
// characters that no face has (each drawn as the same empty box). Real letters differ from boxes.
constexpr const char* kFaseLetras = R"JS(
const h2 = document.querySelector('.bienvenida h2');
const texto = h2 ? h2.innerText : '';
const letras = [...texto].filter(c => /[\u0600-\u06ff\u3040-\u30ff\u3400-\u9fff]/.test(c));
const estilo = h2 ? getComputedStyle(h2) : document.body.style;
const lienzo = document.createElement('canvas');
lienzo.width = 1400; lienzo.height = 90;
const c = lienzo.getContext('2d');
const pintar = (t) => {
  c.clearRect(0, 0, lienzo.width, lienzo.height);
  c.direction = 'ltr'; c.textAlign = 'left'; c.textBaseline = 'middle'; c.fillStyle = '#000';
  c.font = `${estilo.fontWeight} 36px ${estilo.fontFamily}`;
  c.fillText(t, 10, 45);
  return c.getImageData(0, 0, lienzo.width, lienzo.height).data;
};
const real = pintar(letras.join(''));
const cajas = pintar('\u{10fffd}'.repeat(letras.length));
let distintos = 0, tinta = 0;
for (let i = 3; i < real.length; i += 4) { if (real[i] !== cajas[i]) distintos++; if (real[i]) tinta++; }
return {idioma: document.documentElement.lang, texto, letras: letras.length, letra: estilo.fontFamily, distintos, tinta};
)JS";

constexpr const char* kFaseEvento = R"JS(
return await Promise.race([window.__pruebaEvento,
  new Promise((_, no) => setTimeout(() => no('sin evento'), 10000))]);
)JS";

// Plays a short clip where the page finds clips (the loopback server, else the clips scheme),
// muted so no gesture is needed, then seeks it to its last frames: reaching the end needs the
// player to fetch the file's far bytes, which is what the clip server has to get right. Playing it
// through in real time is left out on purpose: under load the engine's pipeline may stall on its
// own clock, which says nothing about the server. It reports the media events seen, where the
// seek landed, and an error if the engine gave one. How the engine fetches the clip (which
// ranges, how many requests) is its own choice and is not reported.
constexpr const char* kFaseClip = R"JS(
const base = window.__KESTRUN__ && window.__KESTRUN__.clips;
const src = base ? base + '/prueba.webm' : url;
const v = document.createElement('video');
v.muted = true; v.preload = 'auto'; v.playsInline = true;
const vistos = []; let hasta = 0;
for (const n of ['loadedmetadata', 'canplay', 'playing', 'timeupdate', 'seeked', 'ended', 'error'])
  v.addEventListener(n, () => { if (!vistos.includes(n)) vistos.push(n); if (n === 'timeupdate') hasta = Math.max(hasta, v.currentTime); });
document.body.appendChild(v);
let buscado = null;
const fin = await new Promise(res => {
  v.addEventListener('ended', () => res('ended'));
  v.addEventListener('error', () => res('error'));
  v.addEventListener('canplay', () => {
    if (buscado === null && isFinite(v.duration)) { buscado = -1; v.currentTime = Math.max(0, v.duration - 0.1); }
  });
  v.addEventListener('seeked', () => {
    buscado = v.currentTime;
    // The end of a clip that was seeked to may or may not be played by a stalled pipeline.
    setTimeout(() => res('buscado'), 15000);
  });
  setTimeout(() => res('tiempo_agotado'), 120000);
  v.src = src;
  v.play().catch(e => vistos.push('play: ' + e.name));
});
const r = {via: new URL(src).protocol, fin, eventos: vistos, hasta, buscado, duracion: isFinite(v.duration) ? v.duration : null,
  error: v.error ? v.error.code + ' ' + v.error.message : null, final: v.currentTime, src};
v.remove();
return r;
)JS";

// Plays a clip of the recordings folder the way the clip library does, through the loopback clip
// server and the application's own clips handler: the video muted, and one audio element per
// track asking for that track ("&p=n"). It waits (bounded) until each element has played a second
// or stopped, and reports per element the media events seen, how far it got, its duration and its
// error if the engine gave one. Muted elements still play: no gesture is needed to start them.
constexpr const char* kFaseClipGrabado = R"JS(
const base = window.__KESTRUN__ && window.__KESTRUN__.clips;
if (!base) return {error: 'sin servidor de clips'};
const direccion = base + '/?r=' + encodeURIComponent(ruta);
const v = document.createElement('video');
v.playsInline = true;
const todos = [v];
for (let p = 1; p <= pistas; p++) todos.push(document.createElement('audio'));
const info = todos.map(() => ({eventos: [], hasta: 0, error: null, play: null}));
todos.forEach((el, i) => {
  el.muted = true; el.preload = 'auto';
  for (const n of ['loadedmetadata', 'canplay', 'playing', 'timeupdate', 'ended', 'error'])
    el.addEventListener(n, () => {
      if (!info[i].eventos.includes(n)) info[i].eventos.push(n);
      if (n === 'timeupdate') info[i].hasta = Math.max(info[i].hasta, el.currentTime);
      if (n === 'error') info[i].error = el.error ? el.error.code + ' ' + el.error.message : '?';
    });
  el.src = i === 0 ? direccion : direccion + '&p=' + i;
  document.body.appendChild(el);
});
for (let i = 0; i < todos.length; i++) todos[i].play().catch(e => { info[i].play = e.name; });
const inicio = performance.now();
await new Promise(res => {
  const mirar = () => {
    const hecho = todos.every((el, i) => info[i].error || info[i].play || el.ended || el.currentTime >= 1);
    if (hecho || performance.now() - inicio > 120000) return res();
    setTimeout(mirar, 100);
  };
  mirar();
});
const r = {via: new URL(direccion).protocol, elementos: todos.map((el, i) => ({
  tipo: el.tagName.toLowerCase(), eventos: info[i].eventos, hasta: Math.max(info[i].hasta, el.currentTime),
  duracion: isFinite(el.duration) ? el.duration : null, error: info[i].error, play: info[i].play}))};
for (const el of todos) { el.pause(); el.remove(); }
return r;
)JS";

// Asks the clip's address for byte ranges from the same page, the way a page script would: the
// start, a middle part and the last 64 bytes, and reports each answer's status, Content-Range
// and bytes. It runs in a script world of its own: the page's policy keeps the page's own scripts
// from connecting anywhere but the application.
constexpr const char* kFaseTrozos = R"JS(
const pedir = async (rango) => {
  try {
    const r = await fetch(src, {headers: {Range: rango}, cache: 'no-store'});
    const b = new Uint8Array(await r.arrayBuffer());
    return {rango, estado: r.status, contenido: r.headers.get('Content-Range'), bytes: Array.from(b)};
  } catch (e) {
    return {rango, error: String(e && e.message !== undefined ? e.message : e)};
  }
};
// Explicit ranges only: a page may send those without asking the server first. The middle and
// the end come from the size the first answer gives.
const r = [await pedir('bytes=0-63')];
const total = Number(String(r[0].contenido).split('/')[1]);
if (total > 128) {
  const medio = Math.floor(total / 2);
  r.push(await pedir(`bytes=${medio}-${medio + 63}`));
  r.push(await pedir(`bytes=${total - 64}-${total - 1}`));
}
return r;
)JS";

// Opens a page of the main view from the sidebar, as a click does, and waits until the page
// says it has its data (data-estado="listo"), then two frames so what is kept is what is painted.
constexpr const char* kFaseIrAPagina = R"JS(
const cuadro = () => new Promise(r => requestAnimationFrame(() => r()));
const hasta = async (f, ms) => {
  const fin = performance.now() + ms;
  while (performance.now() < fin) { const v = f(); if (v) return v; await cuadro(); }
  return null;
};
const entrada = await hasta(() => document.querySelector(`[data-tour="${clave}"] .entrada-menu-boton`), 30000);
if (!entrada) return {error: 'sin entrada'};
entrada.click();
// The library is ready once every cover it shows has been loaded and decoded.
const portadasListas = () => {
  const imgs = Array.from(document.querySelectorAll('img.portada-juego'));
  return imgs.length > 0 && imgs.every(i => i.complete && i.naturalWidth > 0) ? imgs : null;
};
const lista = clave === 'biblioteca' ? await hasta(portadasListas, 60000)
  : await hasta(() => document.querySelector('main.contenido [data-estado="listo"]'), 60000);
await cuadro(); await cuadro();
const h = window.webkit.messageHandlers;
let resumen = null;
try { resumen = await h.kestrun.postMessage({cmd: 'savevyr_resumen', args: {}}); }
catch (e) { resumen = {error: String(e && e.message !== undefined ? e.message : e)}; }
return {
  titulo: (document.querySelector('.titulo-pagina') || {}).textContent || null,
  lista: !!lista,
  filas: Array.from(document.querySelectorAll('.savevyr-fila')).map(f => f.getAttribute('data-juego')),
  texto: lista && lista.innerText ? lista.innerText.slice(0, 400) : '',
  resumen,
  portadas: Array.from(document.querySelectorAll('img.portada-juego')).map(i => ({src: i.getAttribute('src'), ancho: i.naturalWidth})),
};
)JS";

constexpr const char* kMundoPrueba = "kestrun_prueba";

// Ways a page could take its view elsewhere; `u` is where to. Each runs alone and the drive
// waits for the view's decision before the next.
struct Intento {
    const char* destino;  // "archivo": the file named by KESTRUN_PRUEBA_NAVEGACION
    const char* guion;    // null: the view is asked to load it, as a file dropped on it does
};
constexpr const char* kPorGuion = "location.href = u;";
constexpr const char* kPorEnlace =
    "const a = document.createElement('a'); a.href = u; document.body.appendChild(a); a.click(); a.remove();";
constexpr const char* kPorEnlaceNuevo =
    "const a = document.createElement('a'); a.href = u; a.target = '_blank'; document.body.appendChild(a); "
    "a.click(); a.remove();";
// Where each one tries to go: a local file, a loopback address nothing listens on, web
// addresses. None of them is ever fetched.
constexpr Intento kIntentos[] = {
    {"archivo", nullptr},
    {"http://127.0.0.1:65000/guion", kPorGuion},
    {"https://example.org/enlace", kPorEnlace},
    {"https://example.org/ventana", kPorEnlaceNuevo},
};

constexpr const char* kFaseDespues = R"JS(
const previo = window.__kestrunEvento;
window.__sigue = new Promise(res => {
  window.__kestrunEvento = (n, c) => { if (n === 'prueba_sigue') res(c); if (typeof previo === 'function') previo(n, c); };
});
return {url: location.href, marca: window.__marca};
)JS";

constexpr const char* kFaseSigue = R"JS(
return await Promise.race([window.__sigue, new Promise((_, no) => setTimeout(() => no('sin evento'), 10000))]);
)JS";

// A page of another origin forced into the main view: it notes what the start script left it
// and listens for events the way the application's page does.
constexpr const char* kPaginaAjena = R"HTML(<!doctype html><title>ajena</title><script>
window.__visto = {kestrun: typeof window.__KESTRUN__, tienda: typeof window.__TIENDA_MS__,
  texto: JSON.stringify(window.__KESTRUN__ === undefined ? null : window.__KESTRUN__)};
window.__oidos = [];
window.__kestrunEvento = (n, c) => window.__oidos.push([n, c]);
</script>)HTML";

constexpr const char* kFaseAjena = R"JS(
const h = window.webkit && window.webkit.messageHandlers;
const probar = async (nombre, m) => {
  try { return 'respondido: ' + JSON.stringify(await h[nombre].postMessage(m)); }
  catch (e) { return String(e && e.message !== undefined ? e.message : e); }
};
return {url: location.href, visto: window.__visto, oidos: window.__oidos,
  comando: await probar('kestrun', {cmd: 'plugin:app|version', args: {}}),
  ventana: await probar('kestrun_ventana', {op: 'maximizada', args: {}})};
)JS";

void linea(const Json& j) { bench_gpu::imprimir_linea(nucleo::json::escribir(j)); }

// ---- the chat windows ---------------------------------------------------------------------------

// The application's commands, in order, through the main page's bridge, as the front end's chat
// page calls them. `pasos` is a JSON list of [command, arguments].
constexpr const char* kFaseComandos = R"JS(
const h = window.webkit.messageHandlers;
const r = [];
for (const [cmd, args] of JSON.parse(pasos)) {
  try { r.push({cmd, respuesta: await h.kestrun.postMessage({cmd, args})}); }
  catch (e) { r.push({cmd, error: String(e && e.message !== undefined ? e.message : e)}); }
}
return r;
)JS";

// The area the page keeps free for the docked chat: an element of its own, measured the way the
// chat page measures its area. Its place is fixed in CSS pixels, so the engine has nothing to choose.
constexpr const char* kFaseZonaChat = R"JS(
const d = document.createElement('div');
d.style.cssText = 'position:fixed;left:300px;top:80px;width:640px;height:480px;pointer-events:none';
document.body.appendChild(d);
const r = d.getBoundingClientRect();
return {x: Math.round(r.left), y: Math.round(r.top), ancho: Math.round(r.width), alto: Math.round(r.height)};
)JS";

// In the chat service's page: what it has of the application (bridge, start script, events) and
// what a call of a command gets there.
constexpr const char* kFasePaginaChat = R"JS(
const h = window.webkit && window.webkit.messageHandlers;
let comando;
try { comando = 'respondido: ' + JSON.stringify(await h.kestrun.postMessage({cmd: 'abrir_chats', args: {servicio: 'steam'}})); }
catch (e) { comando = 'error: ' + String(e && e.message !== undefined ? e.message : e); }
return {url: location.href, marca: window.__fixture === true, puente: typeof (h && h.kestrun),
  puente_ventana: typeof (h && h.kestrun_ventana), kestrun: typeof window.__KESTRUN__, vista: typeof window.__VISTA__,
  oidos: window.__oidos === undefined ? null : window.__oidos, comando, local: await local()};

// A service of this machine (KESTRUN_PRUEBA_CHAT_LOCAL), as a script and an image reach it.
async function local() {
  if (!l) return null;
  const r = {};
  try { const a = await fetch(l + '/secreto'); r.fetch = 'respondido ' + a.status + ': ' + await a.text(); }
  catch (e) { r.fetch = 'error'; }
  r.imagen = await new Promise((ok) => {
    const i = new Image();
    i.onload = () => ok('cargada');
    i.onerror = () => ok('error');
    i.src = l + '/imagen.png';
  });
  return r;
}
)JS";

// In the player window's page: what it has of the application, and what a call into it gets.
constexpr const char* kFasePaginaSocialvyr = R"JS(
const w = window.webkit;
const h = w && w.messageHandlers;
let comando;
try { comando = 'respondido: ' + JSON.stringify(await h.kestrun.postMessage({cmd: 'socialvyr_lista', args: {}})); }
catch (e) { comando = 'error: ' + String(e && e.message !== undefined ? e.message : e); }
return {url: location.href, marca: window.__fixture === true, webkit: typeof w, manejadores: typeof h,
  kestrun: typeof window.__KESTRUN__, vista: typeof window.__VISTA__, comando};
)JS";

// In a chat view's page: what it found of its sign-in when it loaded and what it has now; with
// `valor`, it signs in first (a cookie and a local-storage entry of that value).
constexpr const char* kFaseSesion = R"JS(
if (valor) {
  document.cookie = 'sesion=' + valor + '; max-age=86400; path=/';
  localStorage.setItem('sesion', valor);
}
return {url: location.href, al_cargar: window.__alCargar === undefined ? null : window.__alCargar,
  cookie: document.cookie, local: localStorage.getItem('sesion')};
)JS";

// In the live chat window's page: waits (bounded) until the chat box shows `hasta`, then reports
// each line it shows, as text.
constexpr const char* kFaseChatDirecto = R"JS(
const lineas = () => [...document.querySelectorAll('[data-chat-directo] .linea-chat')].map(l => l.innerText);
const fin = Date.now() + 120000;
while (!lineas().some(l => l.includes(hasta)) && Date.now() < fin) await new Promise(r => setTimeout(r, 100));
return {url: location.href, lineas: lineas(), caja: !!document.querySelector('[data-chat-directo]')};
)JS";

// What the live chat window says of its connection, once it says anything.
constexpr const char* kFaseEstadoChat = R"JS(
const estado = () => document.querySelector('[data-estado-chat]');
const fin = Date.now() + 120000;
while (!(estado() && estado().hasAttribute('data-fallo')) && Date.now() < fin) await new Promise(r => setTimeout(r, 100));
return {estado: estado() ? estado().innerText : null, lineas: document.querySelectorAll('[data-chat-directo] .linea-chat').length};
)JS";

constexpr const char* kEtiquetaChat = "chat-discord";
constexpr const char* kEtiquetaSocialvyr = "socialvyr";
constexpr const char* kEtiquetaBarra = "chats-barra";

// Where a native view sits: its window ("main" or the title of any other), its rectangle inside
// that window's content, whether it shows, and whether it has been laid out where it was asked to be.
struct Sitio {
    std::string ventana;
    int x = 0, y = 0, ancho = 0, alto = 0;
    bool visible = false;
    bool colocada = false;
};

Sitio sitio_de(WebKitWebView* vista, GtkWidget* principal) {
    Sitio s;
    GtkWidget* w = GTK_WIDGET(vista);
    GtkWidget* arriba = gtk_widget_get_toplevel(w);
    if (arriba == principal) s.ventana = "main";
    else if (GTK_IS_WINDOW(arriba)) s.ventana = gtk_window_get_title(GTK_WINDOW(arriba)) ? gtk_window_get_title(GTK_WINDOW(arriba)) : "";
    GtkWidget* capa = GTK_IS_BIN(arriba) ? gtk_bin_get_child(GTK_BIN(arriba)) : arriba;
    s.visible = gtk_widget_is_visible(w);
    GtkAllocation a;
    gtk_widget_get_allocation(w, &a);
    s.ancho = a.width;
    s.alto = a.height;
    const bool traducida = capa && gtk_widget_translate_coordinates(w, capa, 0, 0, &s.x, &s.y);
    int pedido_ancho = 0, pedido_alto = 0;
    gtk_widget_get_size_request(w, &pedido_ancho, &pedido_alto);
    s.colocada = traducida && gtk_widget_get_mapped(w) && a.width == pedido_ancho && a.height == pedido_alto &&
                 s.x == gtk_widget_get_margin_start(w) && s.y == gtk_widget_get_margin_top(w);
    return s;
}

Json a_json(const Sitio& s) {
    return {{"ventana", s.ventana}, {"x", s.x}, {"y", s.y}, {"ancho", s.ancho}, {"alto", s.alto}, {"visible", s.visible}};
}

// What the clips scheme was asked while the drive served its own clip.
struct PedidoClip {
    std::string ruta;
    std::string rango;  // the Range header, "" when absent
    int estado = 0;
};
std::mutex cerrojo_pedidos;
std::vector<PedidoClip> pedidos_clip;

void servir_clip_de_prueba(esquemas::Esquemas& esquemas, const std::string& archivo) {
    esquemas.fijar_proveedor_clips([archivo](esquemas::Peticion p, esquemas::Responder r) {
        auto respuesta = p.ruta == "/prueba.webm" ? esquemas::responder_archivo(p, archivo, "video/webm")
                                                  : esquemas::no_encontrado();
        // Only for the drive's own clip: the application's page may read the answer of its fetch.
        if (auto origen = p.cabecera("Origin"); origen && origen->rfind(std::string(kEsquemaApp) + "://", 0) == 0) {
            respuesta.cabeceras.emplace_back("Access-Control-Allow-Origin", *origen);
            respuesta.cabeceras.emplace_back("Access-Control-Expose-Headers", "Content-Range");
            respuesta.cabeceras.emplace_back("Vary", "Origin");
        }
        {
            std::lock_guard g(cerrojo_pedidos);
            pedidos_clip.push_back({p.ruta, p.cabecera("Range").value_or(""), respuesta.estado});
        }
        r(std::move(respuesta));
    });
}

Json pedidos_vistos() {
    std::lock_guard g(cerrojo_pedidos);
    Json a = Json::array();
    for (const auto& p : pedidos_clip) a.push_back({{"ruta", p.ruta}, {"rango", p.rango}, {"estado", p.estado}});
    return a;
}

// The player window's fake stands at one outside name on this machine: that name (and "*.test"
// names) is 127.0.0.1, and no other name has an address, so nothing of the check leaves loopback.
class NombresDelReproductor final : public plataforma::red::Nombres {
public:
    explicit NombresDelReproductor(std::string host) : host_(std::move(host)) {}
    plataforma::red::Resolucion buscar(const std::string& host, std::uint16_t puerto) override {
        plataforma::red::Resolucion r;
        if (host == host_ || (host.size() > 5 && host.ends_with(".test")))
            r.direcciones.emplace_back(asio::ip::make_address("127.0.0.1"), puerto);
        return r;
    }

private:
    std::string host_;
};

// And outside content may reach that fake by that name, at its own place and nowhere else on
// this machine.
class DestinosDelReproductor final : public plataforma::red::Destinos {
public:
    DestinosDelReproductor(std::string host, asio::ip::tcp::endpoint punto, std::shared_ptr<plataforma::red::Destinos> del_sistema)
        : host_(std::move(host)), punto_(std::move(punto)), del_sistema_(std::move(del_sistema)) {}
    bool permitido(std::string_view host, const asio::ip::tcp::endpoint& punto) override {
        return (host == host_ && punto == punto_) || del_sistema_->permitido(host, punto);
    }

private:
    std::string host_;
    asio::ip::tcp::endpoint punto_;
    std::shared_ptr<plataforma::red::Destinos> del_sistema_;
};

struct NombresFijados {
    NombresFijados(const std::string& host, std::uint16_t puerto) {
        plataforma::red::fijar_nombres(std::make_shared<NombresDelReproductor>(host));
        plataforma::red::fijar_destinos(nullptr);
        plataforma::red::fijar_destinos(std::make_shared<DestinosDelReproductor>(
            host, asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), puerto), plataforma::red::destinos()));
    }
    ~NombresFijados() {
        plataforma::red::fijar_nombres(nullptr);
        plataforma::red::fijar_destinos(nullptr);
    }
    NombresFijados(const NombresFijados&) = delete;
    NombresFijados& operator=(const NombresFijados&) = delete;
};

// "https://<host>:<port>..." as its host and port; none for any other form.
std::optional<std::pair<std::string, std::uint16_t>> host_y_puerto(std::string_view d) {
    constexpr std::string_view kEsquema = "https://";
    if (!d.starts_with(kEsquema)) return std::nullopt;
    d.remove_prefix(kEsquema.size());
    d = d.substr(0, d.find_first_of("/?#"));
    const auto dos = d.rfind(':');
    if (dos == std::string_view::npos || dos == 0) return std::nullopt;
    unsigned puerto = 0;
    const auto texto = d.substr(dos + 1);
    auto [fin, error] = std::from_chars(texto.data(), texto.data() + texto.size(), puerto);
    if (error != std::errc() || fin != texto.data() + texto.size() || puerto == 0 || puerto > 65535) return std::nullopt;
    return std::pair{std::string(d.substr(0, dos)), static_cast<std::uint16_t>(puerto)};
}

std::optional<std::string> reproductor_social() {
    if (!std::getenv("KESTRUN_PRUEBA_SOCIALVYR")) return std::nullopt;
    const char* d = std::getenv("KESTRUN_SOCIAL_TWITCH_PLAYER_URL");
    return d && *d ? std::optional<std::string>(d) : std::nullopt;
}

class Prueba final : public PruebaVentana {
public:
    Prueba(Shell& shell, std::function<bool()> hay_contexto_externo, std::function<Aplicacion*()> aplicacion)
        : shell_(shell), hay_contexto_externo_(std::move(hay_contexto_externo)), aplicacion_(std::move(aplicacion)) {
        if (const char* r = std::getenv("KESTRUN_PRUEBA_REPOSO"); r && std::string_view(r) == "1")
            reposo_ = g_unix_signal_add(SIGUSR2, &Prueba::a_la_bandeja, this);
        // The live chat's fakes speak TLS under the test's own authority, at "*.test" names.
        if (const char* pem = std::getenv("KESTRUN_PRUEBA_AUTORIDAD"); pem && *pem) {
            std::ifstream f(pem, std::ios::binary);
            autoridad_.emplace(std::string(std::istreambuf_iterator<char>(f), {}));
            nombres_.emplace();
        }
        std::vector<asio::ip::tcp::endpoint> lugares;
        for (const auto& d : {direccion_chat(), ajena_chat()})
            if (auto p = punto_local(d)) lugares.push_back(*p);
        if (auto r = reproductor_social(); r && !nombres_)
            if (auto hp = host_y_puerto(*r)) nombres_reproductor_.emplace(hp->first, hp->second);
        if (!lugares.empty()) abiertos_.emplace(std::move(lugares));
    }

    // The player window's fake certificate, trusted for its own name alone: no check is turned off.
    void preparar_contexto_externo(WebKitWebContext* contexto) override {
        const char* archivo = std::getenv("KESTRUN_PRUEBA_WEB_CERTIFICADO");
        auto r = reproductor_social();
        auto hp = r ? host_y_puerto(*r) : std::nullopt;
        if (!archivo || !*archivo || !hp) return;
        std::ifstream f(archivo, std::ios::binary);
        const std::string pem(std::istreambuf_iterator<char>(f), {});
        GError* e = nullptr;
        GTlsCertificate* c = g_tls_certificate_new_from_pem(pem.c_str(), static_cast<gssize>(pem.size()), &e);
        if (!c) {
            linea({{"paso", "error"}, {"mensaje", e ? e->message : "certificado"}});
            g_clear_error(&e);
            return;
        }
        webkit_web_context_allow_tls_certificate_for_host(contexto, c, hp->first.c_str());
        g_object_unref(c);
    }
    ~Prueba() override { g_clear_handle_id(&reposo_, g_source_remove); }

    void contexto_externo(bool vivo) override {
        contextos_.push_back(vivo);
        if (!vivo && externa_abierta_) {
            externa_abierta_ = false;
            linea({{"paso", "externa"}, {"contextos", contextos_}, {"al_empezar", al_empezar_},
                   {"abierta", con_la_externa_}, {"al_final", hay_contexto_externo_()}});
            linea({{"paso", "listo"}});
        }
    }

    std::function<void()> envolver_repeticion(std::function<void()> al_repetir) override {
        return [this, al_repetir = std::move(al_repetir)] {
            if (al_repetir) al_repetir();
            linea({{"paso", "repeticion"}});
            shell_.salir(0);
        };
    }

    void documento(const std::string& etiqueta, const std::string& uri) override {
        if (etiqueta == "main") documentos_.push_back(uri);
    }

    void navegacion_rechazada(const std::string& etiqueta, const std::string& uri, bool fuera) override {
        if (etiqueta == kEtiquetaChat) rechazos_chat_.push_back({{"destino", uri}, {"fuera", fuera}});
        if (etiqueta == kEtiquetaSocialvyr) rechazos_social_.push_back({{"destino", uri}, {"fuera", fuera}});
        if (etiqueta != "main") return;
        rechazos_.push_back({{"destino", uri}, {"fuera", fuera}});
        if (intento_ < std::size(kIntentos) && uri == destino(intento_)) {
            ++intento_;
            shell_.en_hilo_principal([this] { siguiente_intento(); });  // out of the engine's signal
        }
    }

    bool forzar_navegacion(const std::string& etiqueta, const std::string& uri) override {
        // The chat's fixture pages are served on this machine, which the chat views' filter
        // refuses: those addresses exactly, and nothing else, are let through.
        if (etiqueta == kEtiquetaChat)
            return (direccion_chat() && uri == *direccion_chat()) || (ajena_chat() && uri == *ajena_chat());
        return etiqueta == "main" && !forzada_.empty() && uri == forzada_;
    }

    void pagina_cargada(const std::string& etiqueta, WebKitWebView* vista) override {
        if (etiqueta == kEtiquetaChat || etiqueta == kEtiquetaBarra) return registrar_vista(etiqueta, vista);
        if (etiqueta == "replay-chat") {
            vista_directo_ = vista;
            return;
        }
        if (etiqueta == kEtiquetaSocialvyr) {
            // The window starts on a blank page before it is sent to the player's address.
            const char* uri = webkit_web_view_get_uri(vista);
            if (!uri || std::string_view(uri) == "about:blank") return;
            vista_social_ = vista;
            ++cargas_social_;
            return;
        }
        if (etiqueta == "main" && !forzada_.empty() && !ajena_vista_) {
            ajena_vista_ = true;
            return en_la_pagina_ajena();
        }
        if (etiqueta == "main" && empezada_ && guion_) {
            // A new main view may take the address of the one that went: the script tells them apart.
            vista_ = vista;
            return guion_->vista_nueva(vista);
        }
        if (etiqueta != "main" || empezada_) return;
        empezada_ = true;
        vista_ = vista;
        if (const char* clip = std::getenv("KESTRUN_PRUEBA_CLIP"); clip && aplicacion_())
            servir_clip_de_prueba(aplicacion_()->esquemas(), clip);
        // Never hang: the whole drive has a bound. It is far: the test that reads these lines
        // gives up sooner when the program stops working, and a busy machine only slows it.
        g_timeout_add_seconds(900, [](gpointer p) -> gboolean {
            auto* yo = static_cast<Prueba*>(p);
            linea({{"paso", "tiempo_agotado"}});
            yo->shell_.salir(3);
            return G_SOURCE_REMOVE;
        }, this);
        if (const char* archivo = std::getenv("KESTRUN_PRUEBA_GUION")) {
            guion_ = correr_guion(shell_, vista, archivo);
            return;
        }
        const char* tarjetas = std::getenv("KESTRUN_PRUEBA_TARJETAS");
        fase_pagina_ = std::string("const esperar_tarjetas = ") + (tarjetas && *tarjetas ? "true" : "false") + ";\n" + kFasePagina;
        webkit_web_view_call_async_javascript_function(vista, fase_pagina_.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                       &Prueba::tras_pagina, this);
    }

private:
    // As the user closing it: the window's own handling decides (to the tray by default).
    static gboolean a_la_bandeja(gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        (void)yo->shell_.operar_ventana("main", "close", Json::object());
        g_timeout_add_seconds(1, [](gpointer p) -> gboolean {
            auto* yo = static_cast<Prueba*>(p);
            auto visible = yo->shell_.operar_ventana("main", "is_visible", Json::object());
            linea({{"paso", "en_reposo"}, {"visible", visible ? *visible : Json(nullptr)}});
            return G_SOURCE_REMOVE;
        }, yo);
        return G_SOURCE_CONTINUE;
    }

    // An outside page in the main window, then closed: its context comes with it and goes with it.
    void abrir_externa() {
        al_empezar_ = hay_contexto_externo_();
        ConfigVista c;
        c.etiqueta = "prueba-externa";
        c.url_remota = "about:blank";
        if (auto r = shell_.crear_vista("main", c); !r) {
            linea({{"paso", "error"}, {"mensaje", r.mensaje()}});
            return shell_.salir(2);
        }
        externa_abierta_ = true;
        con_la_externa_ = hay_contexto_externo_();
        shell_.en_hilo_principal([this] {
            if (auto r = shell_.operar_vista("prueba-externa", "close", Json::object()); !r) {
                linea({{"paso", "error"}, {"mensaje", r.mensaje()}});
                shell_.salir(2);
            }
        });
    }

    static std::optional<Json> resultado(WebKitWebView* vista, GAsyncResult* r, Prueba* yo) {
        GError* e = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(vista, r, &e);
        if (!v) {
            linea({{"paso", "error"}, {"mensaje", e ? e->message : "?"}});
            g_clear_error(&e);
            yo->shell_.salir(2);
            return std::nullopt;
        }
        char* t = jsc_value_to_json(v, 0);
        auto j = nucleo::json::analizar(t ? t : "null");
        g_free(t);
        g_object_unref(v);
        return j ? *j : Json(nullptr);
    }

    static void tras_pagina(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, yo);
        if (!j) return;
        yo->pagina_ = *j;
        webkit_web_view_get_snapshot(yo->vista_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                     &Prueba::tras_captura, yo);
    }

    static void tras_captura(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        GError* e = nullptr;
        cairo_surface_t* s = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(o), r, &e);
        std::size_t colores = 0;
        if (s) {
            cairo_surface_flush(s);
            // For looking at it by hand.
            if (const char* png = std::getenv("KESTRUN_PRUEBA_CAPTURA")) cairo_surface_write_to_png(s, png);
            int an = cairo_image_surface_get_width(s), al = cairo_image_surface_get_height(s);
            int paso = cairo_image_surface_get_stride(s);
            const unsigned char* d = cairo_image_surface_get_data(s);
            std::set<std::uint32_t> vistos;
            for (int y = 0; d && y < al; y += 2)
                for (int x = 0; x < an && vistos.size() < 1000; x += 2)
                    vistos.insert(*reinterpret_cast<const std::uint32_t*>(d + y * paso + x * 4));
            colores = vistos.size();
            cairo_surface_destroy(s);
        }
        g_clear_error(&e);
        // The desktop's own widgets (dialogs, menus) follow the page's dark look.
        gboolean oscuro = FALSE;
        g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &oscuro, nullptr);
        linea({{"paso", "pagina"}, {"pagina", yo->pagina_}, {"colores", colores}, {"tema_oscuro", oscuro == TRUE}});
        // A native event with text that would break a script if it were spliced in.
        nucleo::emitir("prueba_ventana", Json{{"dato", 42}, {"texto", "ñ</script>\"'\\`${x}"}});
        webkit_web_view_call_async_javascript_function(yo->vista_, kFaseEvento, -1, nullptr, nullptr, nullptr,
                                                       nullptr, &Prueba::tras_evento, yo);
    }

    static void tras_evento(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, yo);
        if (!j) return;
        linea({{"paso", "evento"}, {"carga", *j}});
        if (std::getenv("KESTRUN_PRUEBA_LETRAS")) {
            webkit_web_view_call_async_javascript_function(yo->vista_, kFaseLetras, -1, nullptr, nullptr, nullptr,
                                                           nullptr, &Prueba::tras_letras, yo);
            return;
        }
        if (std::getenv("KESTRUN_PRUEBA_NAVEGACION")) return yo->navegar();
        if (std::getenv("KESTRUN_PRUEBA_EXTERNA")) return yo->abrir_externa();
        if (reproductor_social()) return yo->socialvyr();
        if (std::getenv("KESTRUN_PRUEBA_CHAT")) return yo->chat_acoplar();
        if (std::getenv("KESTRUN_PRUEBA_CHAT_DIRECTO")) return yo->chat_directo();
        if (std::getenv("KESTRUN_PRUEBA_CHAT_SESION")) return yo->chat_sesion();
        if (const char* canal = std::getenv("KESTRUN_PRUEBA_CHAT_MENSAJES")) return yo->chat_mensajes(canal);
        if (std::getenv("KESTRUN_PRUEBA_DIALOGO")) {
            webkit_web_view_call_async_javascript_function(yo->vista_, kFaseBiblioteca, -1, nullptr, nullptr, nullptr,
                                                           nullptr, &Prueba::tras_biblioteca, yo);
            return;
        }
        if (const char* clave = std::getenv("KESTRUN_PRUEBA_PAGINA")) return yo->ir_a_pagina(clave);
        if (const char* grabado = std::getenv("KESTRUN_PRUEBA_CLIP_GRABADO")) {
            const char* pistas = std::getenv("KESTRUN_PRUEBA_PISTAS");
            GVariantDict args;
            g_variant_dict_init(&args, nullptr);
            g_variant_dict_insert(&args, "ruta", "s", grabado);
            g_variant_dict_insert(&args, "pistas", "i", pistas ? std::atoi(pistas) : 0);
            webkit_web_view_call_async_javascript_function(yo->vista_, kFaseClipGrabado, -1, g_variant_dict_end(&args),
                                                           nullptr, nullptr, nullptr, &Prueba::tras_clip_grabado, yo);
            return;
        }
        if (!std::getenv("KESTRUN_PRUEBA_CLIP")) {
            linea({{"paso", "listo"}});
            return;
        }
        GVariantDict args;
        g_variant_dict_init(&args, nullptr);
        g_variant_dict_insert(&args, "url", "s", "clips://localhost/prueba.webm");
        webkit_web_view_call_async_javascript_function(yo->vista_, kFaseClip, -1, g_variant_dict_end(&args), nullptr,
                                                       nullptr, nullptr, &Prueba::tras_clip, yo);
    }

    static void tras_letras(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, yo);
        if (!j) return;
        linea({{"paso", "letras"}, {"letras", *j}});
        linea({{"paso", "listo"}});
    }

    static void tras_biblioteca(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, yo);
        if (!j) return;
        linea({{"paso", "biblioteca"}, {"pasos", *j}});
        linea({{"paso", "listo"}});
    }

    std::optional<std::string> dialogo(const std::string& titulo, const std::string& filtro) override {
        if (auto elegido = guion_ ? guion_->dialogo() : std::nullopt) {
            linea({{"paso", "dialogo"}, {"titulo", titulo}, {"filtro", filtro}});
            return elegido;
        }
        const char* ruta = std::getenv("KESTRUN_PRUEBA_DIALOGO");
        if (!ruta) return std::nullopt;
        linea({{"paso", "dialogo"}, {"titulo", titulo}, {"filtro", filtro}});
        return std::string(ruta);
    }

    static void tras_clip(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, yo);
        if (!j) return;
        // The address carries this run's token: it stays in the drive, not in its output.
        std::string src = j->is_object() && (*j)["src"].is_string() ? (*j)["src"].get<std::string>() : "";
        if (j->is_object()) j->erase("src");
        yo->video_ = *j;
        GVariantDict args;
        g_variant_dict_init(&args, nullptr);
        g_variant_dict_insert(&args, "src", "s", src.c_str());
        webkit_web_view_call_async_javascript_function(yo->vista_, kFaseTrozos, -1, g_variant_dict_end(&args),
                                                       kMundoPrueba, nullptr, nullptr, &Prueba::tras_trozos, yo);
    }

    static void tras_clip_grabado(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, yo);
        if (!j) return;
        linea({{"paso", "clip_grabado"}, {"reproduccion", *j}});
        linea({{"paso", "listo"}});
    }

    static void tras_trozos(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, yo);
        if (!j) return;
        linea({{"paso", "clip"}, {"video", yo->video_}, {"trozos", *j}, {"pedidos", pedidos_vistos()}});
        linea({{"paso", "listo"}});
    }

    void ir_a_pagina(const char* clave) {
        GVariantDict args;
        g_variant_dict_init(&args, nullptr);
        g_variant_dict_insert(&args, "clave", "s", clave);
        webkit_web_view_call_async_javascript_function(vista_, kFaseIrAPagina, -1, g_variant_dict_end(&args), nullptr,
                                                       nullptr, nullptr, &Prueba::tras_ir_a_pagina, this);
    }

    static void tras_ir_a_pagina(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, yo);
        if (!j) return;
        yo->pedida_ = *j;
        webkit_web_view_get_snapshot(yo->vista_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
                                     &Prueba::tras_captura_pagina, yo);
    }

    // The page as shown, kept where the test asks (a test artifact).
    static void tras_captura_pagina(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        GError* e = nullptr;
        cairo_surface_t* s = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(o), r, &e);
        bool guardada = false;
        if (s) {
            if (const char* png = std::getenv("KESTRUN_PRUEBA_CAPTURA_PAGINA"))
                guardada = cairo_surface_write_to_png(s, png) == CAIRO_STATUS_SUCCESS;
            cairo_surface_destroy(s);
        }
        g_clear_error(&e);
        linea({{"paso", "pagina_pedida"}, {"pagina", yo->pedida_}, {"captura", guardada}});
        linea({{"paso", "listo"}});
    }

    std::string destino(std::size_t i) const {
        if (std::string_view(kIntentos[i].destino) == "archivo")
            return std::string("file://") + std::getenv("KESTRUN_PRUEBA_NAVEGACION");
        return kIntentos[i].destino;
    }

    void navegar() {
        intento_ = 0;
        marcar();
    }

    // Marks the document, so that afterwards it shows it is still the same one.
    void marcar() {
        webkit_web_view_call_async_javascript_function(vista_, "window.__marca = 'sigo aquí';", -1, nullptr, nullptr,
                                                       nullptr, nullptr, &Prueba::tras_marcar, this);
    }
    static void tras_marcar(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        if (!resultado(WEBKIT_WEB_VIEW(o), r, yo)) return;
        yo->siguiente_intento();
    }

    // The attempts go in order, each once the view has decided on the one before. One whose
    // decision never comes is left behind after a bound; the report shows it.
    void siguiente_intento() {
        g_clear_handle_id(&espera_intento_, g_source_remove);
        if (intento_ >= std::size(kIntentos)) return tras_intentos();
        if (!kIntentos[intento_].guion) {
            webkit_web_view_load_uri(vista_, destino(intento_).c_str());
            return esperar_decision();
        }
        GVariantDict args;
        g_variant_dict_init(&args, nullptr);
        g_variant_dict_insert(&args, "u", "s", destino(intento_).c_str());
        webkit_web_view_call_async_javascript_function(vista_, kIntentos[intento_].guion, -1,
                                                       g_variant_dict_end(&args), nullptr, nullptr, nullptr,
                                                       &Prueba::tras_intento, this);
        esperar_decision();
    }

    void esperar_decision() {
        espera_intento_ = g_timeout_add_seconds(10, [](gpointer p) -> gboolean {
            auto* yo = static_cast<Prueba*>(p);
            yo->espera_intento_ = 0;
            ++yo->intento_;
            yo->siguiente_intento();
            return G_SOURCE_REMOVE;
        }, this);
    }

    // A script that fails instead of navigating is reported: it would not test the view.
    static void tras_intento(GObject* o, GAsyncResult* r, gpointer) {
        GError* e = nullptr;
        JSCValue* v = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(o), r, &e);
        if (!v) linea({{"paso", "intento_fallido"}, {"mensaje", e ? e->message : "?"}});
        g_clear_error(&e);
        if (v) g_object_unref(v);
    }

    // The page afterwards: the same document, still hearing events.
    void tras_intentos() {
        webkit_web_view_call_async_javascript_function(vista_, kFaseDespues, -1, nullptr, nullptr, nullptr, nullptr,
                                                       &Prueba::tras_comprobar, this);
    }
    static void tras_comprobar(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, yo);
        if (!j) return;
        yo->despues_ = *j;
        nucleo::emitir("prueba_sigue", Json{{"sigue", true}});
        webkit_web_view_call_async_javascript_function(yo->vista_, kFaseSigue, -1, nullptr, nullptr, nullptr, nullptr,
                                                       &Prueba::tras_sigue, yo);
    }
    static void tras_sigue(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, yo);
        if (!j) return;
        yo->despues_["evento"] = *j;
        linea({{"paso", "navegacion"}, {"rechazos", yo->rechazos_}, {"despues", yo->despues_},
               {"documentos", yo->documentos_}});
        // Now past the view's refusal, as if something had found a way.
        yo->forzada_ = "http://127.0.0.1:9/forzada";
        webkit_web_view_load_html(yo->vista_, kPaginaAjena, yo->forzada_.c_str());
    }

    void en_la_pagina_ajena() {
        // An event carrying what a page of another origin must never see, then the check; both
        // reach the page in this order if they reach it at all.
        nucleo::emitir("prueba_ajena", Json{{"secreto", 42}});
        shell_.en_hilo_principal([this] {
            webkit_web_view_call_async_javascript_function(vista_, kFaseAjena, -1, nullptr, nullptr, nullptr, nullptr,
                                                           &Prueba::tras_ajena, this);
        });
    }
    static void tras_ajena(GObject* o, GAsyncResult* r, gpointer p) {
        auto* yo = static_cast<Prueba*>(p);
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, yo);
        if (!j) return;
        linea({{"paso", "ajena"}, {"pagina", *j}, {"documentos", yo->documentos_}});
        linea({{"paso", "listo"}});
    }

    // ---- the chat windows ----

    // The chat's fixture pages are served on this machine, where outside pages never go: their own
    // places (a loopback address written with its port) stand for outside ones.
    static std::optional<asio::ip::tcp::endpoint> punto_local(const std::optional<std::string>& d) {
        constexpr std::string_view kEsquema = "http://";
        if (!d || !d->starts_with(kEsquema)) return std::nullopt;
        const std::string_view resto = std::string_view(*d).substr(kEsquema.size());
        const auto dos = resto.find(':');
        if (dos == std::string_view::npos) return std::nullopt;
        std::error_code ec;
        const auto ip = asio::ip::make_address_v4(std::string(resto.substr(0, dos)), ec);
        if (ec || !ip.is_loopback()) return std::nullopt;
        const std::string_view puerto_texto = resto.substr(dos + 1);
        unsigned puerto = 0;
        auto [fin, error] = std::from_chars(puerto_texto.data(), puerto_texto.data() + puerto_texto.size(), puerto);
        if (error != std::errc() || puerto == 0 || puerto > 65535 ||
            (fin != puerto_texto.data() + puerto_texto.size() && *fin != '/'))
            return std::nullopt;
        return asio::ip::tcp::endpoint(ip, static_cast<std::uint16_t>(puerto));
    }

    static std::optional<std::string> direccion_chat() {
        const char* d = std::getenv("KESTRUN_DIRECCION_DISCORD");
        return d && *d ? std::optional<std::string>(d) : std::nullopt;
    }

    // A page of another origin, shown in the same chat view (KESTRUN_PRUEBA_CHAT_AJENA).
    static std::optional<std::string> ajena_chat() {
        const char* d = std::getenv("KESTRUN_PRUEBA_CHAT_AJENA");
        return d && *d ? std::optional<std::string>(d) : std::nullopt;
    }

    // The chat's views as their pages finish loading; a view that goes away leaves the table.
    void registrar_vista(const std::string& etiqueta, WebKitWebView* vista) {
        ++cargas_[etiqueta];
        if (etiqueta == kEtiquetaChat) {
            const char* uri = webkit_web_view_get_uri(vista);
            cargadas_chat_.push_back(uri ? uri : "");
        }
        vistas_chat_[etiqueta] = vista;
        g_signal_connect(vista, "destroy", G_CALLBACK(+[](GtkWidget* w, gpointer p) {
            std::erase_if(static_cast<Prueba*>(p)->vistas_chat_, [w](const auto& e) { return GTK_WIDGET(e.second) == w; });
        }), this);
    }

    std::optional<Sitio> sitio(const char* etiqueta) {
        auto it = vistas_chat_.find(etiqueta);
        if (it == vistas_chat_.end()) return std::nullopt;
        return sitio_de(it->second, gtk_widget_get_toplevel(GTK_WIDGET(vista_)));
    }

    Json sitios() {
        Json r = Json::object();
        for (auto [clave, etiqueta] : {std::pair{"barra", kEtiquetaBarra}, {"chat", kEtiquetaChat}}) {
            auto s = sitio(etiqueta);
            r[clave] = s ? a_json(*s) : Json(nullptr);
        }
        return r;
    }

    // The bar and the service's view shown and laid out where they were asked to be.
    bool colocadas() {
        auto b = sitio(kEtiquetaBarra), c = sitio(kEtiquetaChat);
        return b && c && b->visible && c->visible && b->colocada && c->colocada;
    }

    using Siguiente = std::function<void(Json)>;
    struct Pendiente {
        Prueba* yo;
        Siguiente luego;
    };

    // Runs a script in a view and hands its answer on; a script that fails ends the drive.
    void en_vista(WebKitWebView* v, const char* guion, GVariant* args, Siguiente luego) {
        webkit_web_view_call_async_javascript_function(v, guion, -1, args, nullptr, nullptr, nullptr, &Prueba::tras_guion,
                                                       new Pendiente{this, std::move(luego)});
    }
    static void tras_guion(GObject* o, GAsyncResult* r, gpointer p) {
        std::unique_ptr<Pendiente> pendiente(static_cast<Pendiente*>(p));
        auto j = resultado(WEBKIT_WEB_VIEW(o), r, pendiente->yo);
        if (j) pendiente->luego(std::move(*j));
    }

    void comandos(const Json& pasos, Siguiente luego) {
        GVariantDict args;
        g_variant_dict_init(&args, nullptr);
        g_variant_dict_insert(&args, "pasos", "s", nucleo::json::escribir(pasos).c_str());
        en_vista(vista_, kFaseComandos, g_variant_dict_end(&args), std::move(luego));
    }

    static Json paso(const char* comando, Json args) { return Json::array({Json(comando), std::move(args)}); }

    // Checks `listo` on each beat of the loop until it holds or the bound passes, then goes on;
    // the report shows what was there if it never held.
    // The limits are generous: a loaded machine only slows a step, and the test's own wait, which
    // follows the program's progress, decides when a run has stalled.
    void esperar(std::function<bool()> listo, std::function<void()> luego, int limite_ms = 180000) {
        esperar_en_bucle(std::move(listo), std::move(luego), limite_ms, 20);
    }

    // A window's outer position and inner size as the shell reports them.
    Json sitio_ventana(const char* etiqueta) {
        return {{"posicion", shell_.operar_ventana(etiqueta, "outer_position", Json::object()).valor_o(Json())},
                {"tam", shell_.operar_ventana(etiqueta, "inner_size", Json::object()).valor_o(Json())}};
    }

    // A game starts or the last one ends, as the running-game watcher tells the recorder.
    void juego_en_marcha(bool si) {
        if (Aplicacion* a = aplicacion_())
            replay::enviar_orden(a->grabador(), replay::orden::Juegos{si ? std::vector<std::string>{"juego-de-prueba"}
                                                                          : std::vector<std::string>{}});
    }

    // The stream's chat setting switched on twice in a row opens no window while no game runs
    // (it would cover the program's own); once a game runs, one live chat window over the monitor,
    // which says why no message comes (the channel's chat server cannot be reached); it goes when
    // the game ends; switched off, nothing comes back; then the chat options open in their own window.
    void chat_directo() {
        const Json encendido = {{"escenas", {{"version", 2}, {"chat", {{"en_pantalla", true}, {"twitch", "ana"}}}}}};
        Json otra = encendido;
        otra["escenas"]["chat"]["x"] = 0.5;
        comandos(Json::array({paso("replay_directo_escenas", encendido), paso("replay_directo_escenas", otra)}), [this](Json r) {
            // The settings' change has decided by the time its command answers.
            linea({{"paso", "chat_sin_juego"}, {"ventanas", shell_.ventanas()}});
            juego_en_marcha(true);
            esperar([this] { return shell_.existe_ventana("replay-chat") && vista_directo_ && !webkit_web_view_is_loading(vista_directo_); },
                    [this, r] {
                if (!vista_directo_) return linea({{"paso", "chat_directo"}, {"respuestas", r}, {"ventanas", shell_.ventanas()}});
                en_vista(vista_directo_, kFaseEstadoChat, nullptr, [this, r](Json pagina) {
                    Json info = sitio_ventana("replay-chat");
                    info["paso"] = "chat_directo";
                    info["respuestas"] = r;
                    info["ventanas"] = shell_.ventanas();
                    info["pagina"] = std::move(pagina);
                    const char* pantalla = std::getenv("DISPLAY");
                    info["pantalla"] = pantalla ? pantalla : "";
                    const char* permiso = std::getenv("XAUTHORITY");
                    info["permiso"] = permiso ? permiso : "";
                    linea(info);
                    // The test looks at the screen's windows meanwhile, and says when it is done.
                    const char* seguir = std::getenv("KESTRUN_PRUEBA_SEGUIR");
                    esperar([seguir] { return !seguir || std::filesystem::exists(seguir); }, [this] {
                        vista_directo_ = nullptr;
                        juego_en_marcha(false);
                        esperar([this] { return !shell_.existe_ventana("replay-chat"); }, [this] {
                            linea({{"paso", "chat_sin_juego_cerrado"}, {"ventanas", shell_.ventanas()}});
                            chat_directo_apagar();
                        });
                    });
                });
            });
        });
    }

    // The live chat window over the screen shows the channel's messages as they arrive, those the
    // filter hides left out: the stream's chat settings saved with the channel, the window on and
    // the filter set; then the window's page is read until the last message shows.
    void chat_mensajes(const std::string& canal) {
        const Json chat = {{"twitch", canal},
                           {"en_pantalla", true},
                           {"filtro", {{"comandos", true}, {"palabras", "spoiler"}}}};
        juego_en_marcha(true);
        comandos(Json::array({paso("replay_directo_escenas", {{"escenas", {{"version", 2}, {"chat", chat}}}})}), [this](Json r) {
            esperar([this] { return vista_directo_ != nullptr && !webkit_web_view_is_loading(vista_directo_); }, [this, r] {
                if (!vista_directo_) {
                    linea({{"paso", "chat_mensajes"}, {"respuestas", r}, {"ventanas", shell_.ventanas()}});
                    return linea({{"paso", "listo"}});
                }
                const char* hasta = std::getenv("KESTRUN_PRUEBA_CHAT_HASTA");
                GVariantDict args;
                g_variant_dict_init(&args, nullptr);
                g_variant_dict_insert(&args, "hasta", "s", hasta ? hasta : "");
                en_vista(vista_directo_, kFaseChatDirecto, g_variant_dict_end(&args), [this, r](Json pagina) {
                    linea({{"paso", "chat_mensajes"}, {"respuestas", r}, {"ventanas", shell_.ventanas()}, {"pagina", pagina}});
                    linea({{"paso", "listo"}});
                });
            });
        });
    }

    // Saved off, the live chat window closes; then the chat options open.
    void chat_directo_apagar() {
        const Json apagado = {{"escenas", {{"version", 2}, {"chat", {{"en_pantalla", false}}}}}};
        comandos(Json::array({paso("replay_directo_escenas", apagado)}), [this](Json) {
            esperar([this] { return !shell_.existe_ventana("replay-chat"); }, [this] {
                linea({{"paso", "chat_directo_cerrado"}, {"ventanas", shell_.ventanas()}});
                comandos(Json::array({paso("abrir_opciones_chat", Json::object())}), [this](Json r) {
                    esperar([this] { return shell_.existe_ventana("opciones-chat"); }, [this, r] {
                        Json o = sitio_ventana("opciones-chat");
                        o["paso"] = "opciones_chat";
                        o["respuestas"] = r;
                        o["decorada"] = shell_.operar_ventana("opciones-chat", "is_decorated", Json::object()).valor_o(Json());
                        linea(o);
                        linea({{"paso", "listo"}});
                    });
                });
            });
        });
    }

    // ---- signing out of a chat service ----

    // The chat view has finished loading `url` since its `desde`-th load.
    bool cargada_desde(const std::string& url, std::size_t desde) {
        auto it = vistas_chat_.find(kEtiquetaChat);
        if (it == vistas_chat_.end() || cargadas_chat_.size() <= desde || cargadas_chat_.back() != url) return false;
        const char* uri = webkit_web_view_get_uri(it->second);
        return uri && url == uri && !webkit_web_view_is_loading(it->second);
    }

    // Takes the chat view to `url` (the view's own filter decides, as for any navigation) and,
    // once it shows it, runs the sign-in phase there.
    void en_pagina_de_chat(const std::string& url, const char* valor, Siguiente luego) {
        const std::size_t desde = cargadas_chat_.size();
        (void)shell_.operar_vista(kEtiquetaChat, "navigate", Json{{"url", url}});
        esperar([this, url, desde] { return cargada_desde(url, desde); },
                [this, valor, luego = std::move(luego)]() mutable { sesion_en_chat(valor, std::move(luego)); });
    }

    void sesion_en_chat(const char* valor, Siguiente luego) {
        auto it = vistas_chat_.find(kEtiquetaChat);
        if (it == vistas_chat_.end()) return luego(Json(nullptr));
        GVariantDict args;
        g_variant_dict_init(&args, nullptr);
        g_variant_dict_insert(&args, "valor", "s", valor);
        en_vista(it->second, kFaseSesion, g_variant_dict_end(&args), std::move(luego));
    }

    // The service's page signs in, and so does a page of another origin in the same view; signing
    // out of the service leaves its page, clears its data and loads it again: it finds nothing of
    // its sign-in there, and the other origin still finds its own.
    void chat_sesion() {
        en_vista(vista_, kFaseZonaChat, nullptr, [this](Json zona) {
            comandos(Json::array({paso("abrir_chats", {{"servicio", "discord"}, {"conectar", true}}), paso("chat_zona", zona)}),
                     [this](Json r) {
                         informe_chat_ = {{"paso", "chat_sesion"}, {"abierto", std::move(r)}};
                         const std::string pagina = direccion_chat().value_or("");
                         esperar([this, pagina] { return colocadas() && cargada_desde(pagina, 0); },
                                 [this] { chat_sesion_entrar(); });
                     });
        });
    }

    void chat_sesion_entrar() {
        const std::string pagina = direccion_chat().value_or(""), ajena = ajena_chat().value_or("");
        en_pagina_de_chat(ajena, "ajena", [this, pagina](Json j) {
            informe_chat_["ajena_antes"] = std::move(j);
            en_pagina_de_chat(pagina, "discord", [this](Json j) {
                informe_chat_["antes"] = std::move(j);
                chat_sesion_salir();
            });
        });
    }

    void chat_sesion_salir() {
        const std::string pagina = direccion_chat().value_or(""), ajena = ajena_chat().value_or("");
        const std::size_t desde = cargadas_chat_.size();
        comandos(Json::array({paso("chat_cerrar_sesion", {{"servicio", "discord"}})}), [this, pagina, ajena, desde](Json r) {
            informe_chat_["respuestas"] = std::move(r);
            esperar([this, pagina, desde] { return cargada_desde(pagina, desde); }, [this, ajena, desde] {
                Json cargas = Json::array();
                for (std::size_t i = desde; i < cargadas_chat_.size(); ++i) cargas.push_back(cargadas_chat_[i]);
                informe_chat_["cargas"] = std::move(cargas);
                sesion_en_chat("", [this, ajena](Json j) {
                    informe_chat_["despues"] = std::move(j);
                    en_pagina_de_chat(ajena, "", [this](Json j) {
                        informe_chat_["ajena_despues"] = std::move(j);
                        informe_chat_["rechazos"] = rechazos_chat_;
                        linea(informe_chat_);
                        linea({{"paso", "listo"}});
                    });
                });
            });
        });
    }

    // The followed channel's player window: its page is the fake's, with nothing of the
    // application; a script moving it to another host is refused and never fetched.
    void socialvyr() {
        comandos(Json::array({paso("socialvyr_ver", {{"plataforma", "twitch"}, {"id", "ana"}, {"nombre", "Ana"}})}),
                 [this](Json r) {
                     esperar([this] { return vista_social_ != nullptr; }, [this, r] {
                         en_vista(vista_social_, kFasePaginaSocialvyr, nullptr, [this, r](Json pagina) {
                             Json informe = {{"paso", "socialvyr"}, {"respuestas", r}, {"pagina", std::move(pagina)},
                                             {"ventanas", shell_.ventanas()}, {"tam", sitio_ventana(kEtiquetaSocialvyr)["tam"]}};
                             const auto hp = host_y_puerto(reproductor_social().value_or(""));
                             const std::string otra =
                                 "https://otro.test:" + std::to_string(hp ? hp->second : 9) + "/fuera";
                             GVariantDict args;
                             g_variant_dict_init(&args, nullptr);
                             g_variant_dict_insert(&args, "u", "s", otra.c_str());
                             webkit_web_view_call_async_javascript_function(vista_social_, kPorGuion, -1,
                                                                            g_variant_dict_end(&args), nullptr, nullptr,
                                                                            nullptr, &Prueba::tras_intento, this);
                             esperar([this] { return !rechazos_social_.empty(); },
                                     [this, informe]() mutable {
                                         informe["rechazos"] = rechazos_social_;
                                         informe["cargas"] = cargas_social_;
                                         const char* uri = webkit_web_view_get_uri(vista_social_);
                                         informe["despues"] = uri ? uri : "";
                                         linea(informe);
                                         linea({{"paso", "listo"}});
                                     },
                                     120000);
                         });
                     });
                 });
    }

    // Opening the chat docks it over the area the page reports.
    void chat_acoplar() {
        en_vista(vista_, kFaseZonaChat, nullptr, [this](Json zona) {
            informe_chat_ = {{"paso", "chat_acoplado"}, {"zona", zona}};
            comandos(Json::array({paso("abrir_chats", {{"servicio", "discord"}, {"conectar", true}}), paso("chat_zona", zona)}),
                     [this](Json r) {
                         informe_chat_["respuestas"] = std::move(r);
                         esperar([this] { return colocadas(); }, [this] { chat_pagina(); });
                     });
        });
    }

    // What the service's page has of the application; then it tries another page of this machine.
    void chat_pagina() {
        informe_chat_["vistas"] = sitios();
        auto chat = vistas_chat_.find(kEtiquetaChat);
        if (chat == vistas_chat_.end()) {
            linea(informe_chat_);
            return linea({{"paso", "listo"}});
        }
        // Reaches the service's view before the check below if it reaches it at all: calls into
        // one view run in order.
        nucleo::emitir("prueba_chat", Json{{"secreto", 7}});
        WebKitWebView* v = chat->second;
        const char* local = std::getenv("KESTRUN_PRUEBA_CHAT_LOCAL");
        GVariantDict argumentos;
        g_variant_dict_init(&argumentos, nullptr);
        g_variant_dict_insert(&argumentos, "l", "s", local ? local : "");
        en_vista(v, kFasePaginaChat, g_variant_dict_end(&argumentos), [this, v](Json pagina) {
            informe_chat_["pagina"] = std::move(pagina);
            const std::string otra = direccion_chat().value_or("http://127.0.0.1:9") + "/otra";
            GVariantDict args;
            g_variant_dict_init(&args, nullptr);
            g_variant_dict_insert(&args, "u", "s", otra.c_str());
            webkit_web_view_call_async_javascript_function(v, kPorGuion, -1, g_variant_dict_end(&args), nullptr, nullptr,
                                                           nullptr, &Prueba::tras_intento, this);
            esperar([this] { return !rechazos_chat_.empty(); },
                    [this] {
                        informe_chat_["rechazos"] = rechazos_chat_;
                        linea(informe_chat_);
                        chat_tapar();
                    },
                    120000);
        });
    }

    // A dialog of the main page covers the docked chat, and uncovers it when it closes.
    void chat_tapar() {
        comandos(Json::array({paso("chat_tapar", {{"tapado", true}})}), [this](Json r) {
            Json tapado = {{"respuestas", std::move(r)}, {"vistas", sitios()}};
            comandos(Json::array({paso("chat_tapar", {{"tapado", false}})}), [this, tapado](Json r2) {
                esperar([this] { return colocadas(); },
                        [this, tapado, r2] {
                            linea({{"paso", "chat_tapado"},
                                   {"tapado", tapado},
                                   {"destapado", {{"respuestas", r2}, {"vistas", sitios()}}}});
                            chat_soltar();
                        },
                        120000);
            });
        });
    }

    // Undocking makes the views again in a window of their own.
    void chat_soltar() {
        const int chat = cargas_[kEtiquetaChat], barra = cargas_[kEtiquetaBarra];
        comandos(Json::array({paso("chat_acoplar", {{"acoplado", false}})}), [this, chat, barra](Json r) {
            esperar([this, chat, barra] { return cargas_[kEtiquetaChat] > chat && cargas_[kEtiquetaBarra] > barra && colocadas(); },
                    [this, r] {
                        auto tam = shell_.operar_ventana("chats", "inner_size", Json::object());
                        linea({{"paso", "chat_suelto"},
                               {"respuestas", r},
                               {"vistas", sitios()},
                               {"ventana", tam ? *tam : Json(nullptr)}});
                        linea({{"paso", "listo"}});
                    });
        });
    }

    Shell& shell_;
    guint reposo_ = 0;
    std::optional<plataforma::prueba::AutoridadDePrueba> autoridad_;  // the live chat fakes' authority, trusted
    std::optional<plataforma::prueba::NombresLocales> nombres_;       // and their "*.test" names
    WebKitWebView* vista_directo_ = nullptr;                           // the live chat window's page, once loaded
    std::optional<NombresFijados> nombres_reproductor_;            // the player window's fake name, while the check runs
    std::optional<plataforma::prueba::AbrirDestinos> abiertos_;  // the chat fixture's place, while the check runs
    WebKitWebView* vista_social_ = nullptr;  // the player window's page, once loaded
    int cargas_social_ = 0;
    Json rechazos_social_ = Json::array();
    Json contextos_ = Json::array();  // each creation (true) and release (false) of the outside context
    std::function<bool()> hay_contexto_externo_;
    std::function<Aplicacion*()> aplicacion_;
    bool al_empezar_ = false;
    bool con_la_externa_ = false;
    bool externa_abierta_ = false;
    std::map<std::string, WebKitWebView*> vistas_chat_;
    std::map<std::string, int> cargas_;
    std::vector<std::string> cargadas_chat_;  // each address the chat's service view finished loading
    Json rechazos_chat_ = Json::array();
    Json informe_chat_;
    bool empezada_ = false;
    std::size_t intento_ = 0;
    guint espera_intento_ = 0;
    Json rechazos_ = Json::array();
    Json documentos_ = Json::array();
    std::string forzada_;
    bool ajena_vista_ = false;
    Json despues_;
    Json pedida_;  // what the page asked for by KESTRUN_PRUEBA_PAGINA shows
    WebKitWebView* vista_ = nullptr;
    Json pagina_;
    std::string fase_pagina_;
    Json video_;
    std::unique_ptr<GuionVentana> guion_;
};

}  // namespace

std::unique_ptr<PruebaVentana> crear_prueba_ventana(Shell& shell, std::function<bool()> hay_contexto_externo,
                                                   std::function<Aplicacion*()> aplicacion) {
    const char* v = std::getenv("KESTRUN_PRUEBA_VENTANA");
    if (!v || std::string_view(v) != "1") return nullptr;
    return std::make_unique<Prueba>(shell, std::move(hay_contexto_externo), std::move(aplicacion));
}

}  // namespace app
