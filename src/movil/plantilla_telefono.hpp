#pragma once
// The phone page as it is served: one document with its style and script inline; "__TEXTOS__" is
// replaced by the texts in the PC's language. Kept as a pure HTML document between the delimiters
// so the script tests can read it as it is.
// clang-format off
inline constexpr char kPlantillaTelefono[] = R"pagina(<!doctype html>
<html><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:; connect-src 'self'; base-uri 'none'; form-action 'none'">
<meta name="viewport" content="width=device-width,initial-scale=1,viewport-fit=cover">
<meta name="theme-color" content="#07080f">
<title>Vornelle Remotevyr</title>
<style>
*{box-sizing:border-box}
html,body{margin:0;background:#07080f;color:#f4f6ff;font:16px/1.4 system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;-webkit-tap-highlight-color:transparent}
body{--acento:#ff4d5e;padding:12px 12px calc(84px + env(safe-area-inset-bottom))}
h2{font-size:13px;text-transform:uppercase;letter-spacing:.06em;color:#8a93b2;margin:18px 4px 8px}
.caja{background:#13151f;border:1px solid #262a3a;border-radius:14px;padding:12px;margin:8px 0}
.tenue{color:#8a93b2}
button,select,input{font:inherit;color:#f4f6ff;background:#1b1e2b;border:1px solid #262a3a;border-radius:12px;min-height:52px;padding:0 14px}
button{cursor:pointer}
button:disabled{opacity:.4}
button.marcado{background:var(--acento);border-color:var(--acento);color:#07080f;font-weight:600}
.fila{display:flex;gap:8px;flex-wrap:wrap}
.fila>*{flex:1 1 0}
.ancho{width:100%;display:block;margin:6px 0}
.grande{min-height:72px;font-size:18px;font-weight:600}
input{width:100%}
#barra{position:fixed;left:0;right:0;bottom:0;display:flex;background:#0d0f18;border-top:1px solid #262a3a;padding-bottom:env(safe-area-inset-bottom)}
#barra button{flex:1;border:0;border-radius:0;background:none;min-height:60px;font-size:12px;color:#8a93b2;padding:0 2px}
#barra button.activa{color:var(--acento);box-shadow:inset 0 3px 0 var(--acento)}
#aviso{position:fixed;left:16px;right:16px;bottom:calc(72px + env(safe-area-inset-bottom));background:#f4f6ff;color:#07080f;border-radius:12px;padding:12px 14px;display:none;z-index:3}
#alertas div{border-radius:12px;padding:10px 12px;margin-bottom:8px;background:#ffb547;color:#07080f}
#alertas div.peligro{background:#ff4d5e}
.pad{height:260px;border:1px dashed #3a3f55;border-radius:14px;display:flex;align-items:center;justify-content:center;text-align:center;padding:16px;color:#8a93b2;touch-action:none;user-select:none;-webkit-user-select:none}
.previa{width:100%;border-radius:12px;display:block}
.cifras{display:grid;grid-template-columns:repeat(4,1fr);gap:6px}
.cifra{background:#1b1e2b;border-radius:10px;padding:8px;text-align:center}
.cifra b{display:block;font-size:20px}
.chat{max-height:260px;overflow-y:auto}
.vivo{color:#ff4d5e;font-weight:600}
.barra-progreso{height:6px;background:#262a3a;border-radius:3px;overflow:hidden;margin:8px 0}
.barra-progreso div{height:100%;background:var(--acento)}
.muestras{display:flex;gap:8px;margin:8px 0}
.muestras button{flex:1;min-height:40px}
</style></head>
<body>
<div id="alertas" role="alert"></div>
<div id="raiz"></div>
<div id="aviso" role="status"></div>
<script>
const T = __TEXTOS__;

// ---- digests: plain HTTP pages have no crypto.subtle, so SHA-256 and HMAC are our own ----------
var RAIZ = (function () {
  function primos(n) { var p = [], k = 2; while (p.length < n) { var es = true; for (var i = 0; i < p.length && p[i] * p[i] <= k; i++) if (k % p[i] === 0) { es = false; break; } if (es) p.push(k); k++; } return p; }
  function frac(x) { return ((x - Math.floor(x)) * 4294967296) >>> 0; }
  var p = primos(64), K = new Uint32Array(64), H = new Uint32Array(8);
  for (var i = 0; i < 64; i++) K[i] = frac(Math.cbrt(p[i]));
  for (var j = 0; j < 8; j++) H[j] = frac(Math.sqrt(p[j]));
  return { K: K, H: H };
})();
function utf8(s) { return new TextEncoder().encode(s); }
function unir(partes) {
  var n = 0, i; for (i = 0; i < partes.length; i++) { if (typeof partes[i] === "string") partes[i] = utf8(partes[i]); n += partes[i].length; }
  var r = new Uint8Array(n), o = 0; for (i = 0; i < partes.length; i++) { r.set(partes[i], o); o += partes[i].length; } return r;
}
// One 64-byte block, as 16 big-endian words, into the state h.
var W = new Uint32Array(64);
function comprimir(h, m) {
  var K = RAIZ.K, w = W, t;
  for (t = 0; t < 16; t++) w[t] = m[t];
  for (t = 16; t < 64; t++) {
    var a0 = w[t - 15], a1 = w[t - 2];
    var s0 = ((a0 >>> 7) | (a0 << 25)) ^ ((a0 >>> 18) | (a0 << 14)) ^ (a0 >>> 3);
    var s1 = ((a1 >>> 17) | (a1 << 15)) ^ ((a1 >>> 19) | (a1 << 13)) ^ (a1 >>> 10);
    w[t] = (w[t - 16] + s0 + w[t - 7] + s1) | 0;
  }
  var a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
  for (t = 0; t < 64; t++) {
    var S1 = ((e >>> 6) | (e << 26)) ^ ((e >>> 11) | (e << 21)) ^ ((e >>> 25) | (e << 7));
    var t1 = (hh + S1 + ((e & f) ^ (~e & g)) + K[t] + w[t]) | 0;
    var S0 = ((a >>> 2) | (a << 30)) ^ ((a >>> 13) | (a << 19)) ^ ((a >>> 22) | (a << 10));
    var t2 = (S0 + ((a & b) ^ (a & c) ^ (b & c))) | 0;
    hh = g; g = f; f = e; e = (d + t1) | 0; d = c; c = b; b = a; a = (t1 + t2) | 0;
  }
  h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
}
// The message after `previos` bytes already compressed, padded as SHA-256 pads, as words.
function bloquesFinales(datos, previos) {
  var n = datos.length, total = ((n + 9 + 63) >> 6) << 6, m = new Uint8Array(total);
  m.set(datos); m[n] = 0x80;
  var bits = (n + previos) * 8, v = new DataView(m.buffer);
  v.setUint32(total - 8, Math.floor(bits / 4294967296)); v.setUint32(total - 4, bits >>> 0);
  var palabras = new Uint32Array(total / 4);
  for (var i = 0; i < palabras.length; i++) palabras[i] = v.getUint32(i * 4);
  return palabras;
}
function comprimirTodo(h, palabras) { for (var o = 0; o < palabras.length; o += 16) comprimir(h, palabras.subarray(o, o + 16)); }
function sha256(datos) {
  var h = Uint32Array.from(RAIZ.H);
  comprimirTodo(h, bloquesFinales(datos, 0));
  var r = new Uint8Array(32), rv = new DataView(r.buffer);
  for (var k = 0; k < 8; k++) rv.setUint32(k * 4, h[k]);
  return r;
}
function hex(b) { var s = ""; for (var i = 0; i < b.length; i++) s += (b[i] < 16 ? "0" : "") + b[i].toString(16); return s; }
function hmac(llave, partes) {
  var k = typeof llave === "string" ? utf8(llave) : llave;
  if (k.length > 64) k = sha256(k);
  var ip = new Uint8Array(64), op = new Uint8Array(64);
  for (var i = 0; i < 64; i++) { var x = i < k.length ? k[i] : 0; ip[i] = x ^ 0x36; op[i] = x ^ 0x5c; }
  return sha256(unir([op, sha256(unir([ip].concat(partes)))]));
}
var PREFIJO = "kestrun-remotevyr-1/";
function subllave(llave, palabra) { return hmac(llave, [PREFIJO + palabra]); }
function derivar(palabra, codigo) { return hex(sha256(utf8(PREFIJO + palabra + ":" + codigo))); }
// The key stream: one HMAC per 32 bytes. The keyed inner and outer states are worked out once, so
// each pad costs two block compressions (a 300 KB preview picture arrives every second).
function flujo(llave, dir, nonce, datos) {
  var k = subllave(llave, "flujo"), r = new Uint8Array(datos);
  var ip = new Uint8Array(64), op = new Uint8Array(64);
  for (var i = 0; i < 64; i++) { var x = i < k.length ? k[i] : 0; ip[i] = x ^ 0x36; op[i] = x ^ 0x5c; }
  var hi = Uint32Array.from(RAIZ.H), ho = Uint32Array.from(RAIZ.H);
  comprimirTodo(hi, palabrasDe(ip));
  comprimirTodo(ho, palabrasDe(op));
  var prefijo = utf8(dir + "\n" + nonce + "\n"), h = new Uint32Array(8), fuera = new Uint32Array(16);
  fuera[8] = 0x80000000; fuera[15] = (64 + 32) * 8;
  for (var n = 0, pos = 0; pos < r.length; n++, pos += 32) {
    h.set(hi);
    comprimirTodo(h, bloquesFinales(unir([prefijo, String(n)]), 64));
    fuera.set(h);
    h.set(ho);
    comprimir(h, fuera);
    for (var j = 0; j < 32 && pos + j < r.length; j++) r[pos + j] ^= (h[j >> 2] >>> (24 - 8 * (j & 3))) & 255;
  }
  return r;
}
function palabrasDe(b) { var v = new DataView(b.buffer, b.byteOffset, b.length), p = new Uint32Array(b.length / 4); for (var i = 0; i < p.length; i++) p[i] = v.getUint32(i * 4); return p; }
function marcaRespuesta(llave, nonce, codigo, cuerpo) { return hex(hmac(subllave(llave, "respuesta"), [nonce, "\n", String(codigo), "\n", cuerpo])); }
function marcaPagina(llave, nonce, pagina) { return hex(hmac(subllave(llave, "pagina"), [nonce, "\n", pagina])); }
function firmar(llave, id, metodo, camino, ts, nonce, cuerpo) {
  return id + "." + ts + "." + nonce + "." + hex(hmac(llave, [metodo + "\n" + camino + "\n" + ts + "\n" + nonce + "\n", cuerpo]));
}
if (typeof window === "undefined") { module.exports = { sha256: sha256, hmac: hmac, hex: hex, utf8: utf8, flujo: flujo, marcaRespuesta: marcaRespuesta, marcaPagina: marcaPagina, derivar: derivar, firmar: firmar }; }
else (function () {
// ---- state --------------------------------------------------------------------------------------
var CLAVE = "vornelle-remotevyr", COLORES = { directo: "#ff4d5e", mando: "#3ddcff", pc: "#2ee6a0", juegos: "#ffb547", botones: "#ff3d9a" };
var PESTANAS = ["directo", "mando", "pc", "juegos", "botones"];
var cred = null, desfase = 0, jugando = false, estado = {}, pestana = "directo", sinRed = false;
var previaOn = false, imagen = null, chatAbierto = false, chat = [], juegos = [], busca = "", editando = false;
var alertasAntes = [], pendX = 0, pendY = 0, pendR = 0, enCamino = false, volTocado = 0, volMostrado = 0, arrastrando = false;
var raiz = document.getElementById("raiz"), avisoEl = document.getElementById("aviso"), alertasEl = document.getElementById("alertas");
var app = window.VornelleApp;
function leerCred() { try { var c = JSON.parse(localStorage.getItem(CLAVE)); return c && c.id && c.llave ? c : null; } catch (e) { return null; } }
function guardarCred(c) { cred = c; try { localStorage.setItem(CLAVE, JSON.stringify(c)); } catch (e) {} }
function olvidarCred() { cred = null; try { localStorage.removeItem(CLAVE); } catch (e) {} }
function el(tag, props, hijos) {
  var e = document.createElement(tag);
  if (props) Object.keys(props).forEach(function (k) { if (k === "texto") e.textContent = props[k]; else if (k === "clase") e.className = props[k]; else if (k.slice(0, 2) === "on") e.addEventListener(k.slice(2), props[k]); else if (k === "estilo") e.style.cssText = props[k]; else if (k.indexOf("-") > 0) e.setAttribute(k, props[k]); else e[k] = props[k]; });
  (hijos || []).forEach(function (h) { if (h) e.appendChild(h); });
  return e;
}
var avisoHasta = 0;
function aviso(t) { avisoEl.textContent = t; avisoEl.style.display = "block"; var yo = ++avisoHasta; setTimeout(function () { if (yo === avisoHasta) avisoEl.style.display = "none"; }, 2600); }
function nonce() { var b = new Uint8Array(8); crypto.getRandomValues(b); return hex(b); }
// ---- requests -----------------------------------------------------------------------------------
function Fallo(silencioso) { this.silencioso = silencioso; }
async function hora() {
  try { var r = await fetch("/api/hora", { cache: "no-store" }); var j = await r.json(); desfase = j.ms - Date.now(); } catch (e) {}
}
async function api(camino, orden) {
  if (!cred) throw new Fallo(true);
  var n = nonce(), metodo = orden ? "POST" : "GET", cuerpo = orden ? flujo(cred.llave, "q", n, utf8(JSON.stringify(orden))) : new Uint8Array(0);
  var ts = String(Math.round(Date.now() + desfase));
  var r = await fetch(camino, { method: metodo, cache: "no-store", headers: { "X-Vornelle": firmar(cred.llave, cred.id, metodo, camino, ts, n, cuerpo), "Content-Type": "application/octet-stream" }, body: orden ? cuerpo : undefined });
  var bruto = new Uint8Array(await r.arrayBuffer());
  if (r.status === 401) {
    var j = {}; try { j = JSON.parse(new TextDecoder().decode(bruto)); } catch (e) {}
    if (j.hora) { await hora(); throw new Fallo(false); }
    olvidarCred(); pantallaVincular(); throw new Fallo(true);
  }
  if (r.status === 403) {
    var k = {}; try { k = JSON.parse(new TextDecoder().decode(bruto)); } catch (e) {}
    aviso(k.error || T.sinconexion); throw new Fallo(true);
  }
  if (r.headers.get("X-Vornelle-R") !== marcaRespuesta(cred.llave, n, r.status, bruto)) throw new Fallo(false);
  return { estado: r.status, ok: r.ok, texto: new TextDecoder().decode(flujo(cred.llave, "r", n, bruto)) };
}
async function orden(o, despues) {
  o = Object.assign({ orden: "", id: "", valor: 0 }, o);
  try {
    var r = await api("/api/orden", o);
    if (!r.ok) { var j = {}; try { j = JSON.parse(r.texto); } catch (e) {} aviso(j.error || T.sinconexion); return false; }
    if (despues) aviso(despues);
    setTimeout(sondear, 250);
    return true;
  } catch (e) { if (!(e instanceof Fallo && e.silencioso)) aviso(T.sinconexion); return false; }
}
async function rapida(o) {
  o = Object.assign({ orden: "", id: "", valor: 0 }, o);
  try { var r = await api("/api/orden", o); if (!r.ok) { var j = {}; try { j = JSON.parse(r.texto); } catch (e) {} if (j.error) aviso(j.error); } } catch (e) {}
}
async function sondear() {
  if (!cred || jugando || document.hidden) return;
  try {
    var r = await api("/api/estado");
    if (!r.ok) throw new Fallo(false);
    estado = JSON.parse(r.texto) || {}; sinRed = false;
    pintarAlertas(); pintar();
  } catch (e) { if (!(e instanceof Fallo && e.silencioso) && !sinRed) { sinRed = true; aviso(T.sinconexion); } }
}
// ---- screens ------------------------------------------------------------------------------------
function pantallaVincular(texto) {
  raiz.textContent = ""; alertasEl.textContent = "";
  var b = document.getElementById("barra"); if (b) b.remove();
  raiz.appendChild(el("div", { clase: "caja", id: "vincular" }, [el("p", { texto: texto || T.vincular })]));
  if (app && !texto) raiz.appendChild(el("button", { clase: "ancho grande", texto: T.escanear, onclick: function () { app.escanear(); } }));
}
function barra() {
  if (document.getElementById("barra")) return;
  document.body.appendChild(el("nav", { id: "barra" }, PESTANAS.map(function (p) {
    return el("button", { texto: T[p], "data-p": p, onclick: function () { elegir(p); } });
  })));
}
function elegir(p) {
  pestana = p; document.body.style.setProperty("--acento", COLORES[p]);
  Array.prototype.forEach.call(document.querySelectorAll("#barra button"), function (b) { b.className = b.getAttribute("data-p") === p ? "activa" : ""; });
  if (p === "juegos" && !juegos.length) cargarJuegos();
  pintar(); window.scrollTo(0, 0);
}
async function cargarJuegos() {
  try { var r = await api("/api/juegos"); if (r.ok) { juegos = JSON.parse(r.texto); if (pestana === "juegos" || editando) pintar(); } } catch (e) {}
}
// A button armed by its first tap stays armed for 3 s even if a poll redraws the page meanwhile.
var armados = {};
function dosToques(boton, texto, hacer) {
  var original = boton.textContent, clave = original + "\n" + texto;
  var armado = function () { return (armados[clave] || 0) > Date.now(); };
  if (armado()) boton.textContent = texto;
  boton.addEventListener("click", function () {
    if (armado()) { delete armados[clave]; boton.textContent = original; hacer(); return; }
    armados[clave] = Date.now() + 3000; boton.textContent = texto;
    setTimeout(function () { if (!armado()) boton.textContent = original; }, 3000);
  });
  return boton;
}
function caja(titulo, hijos) { return [titulo ? el("h2", { texto: titulo }) : null, el("div", { clase: "caja" }, hijos)]; }
function reloj(ms) {
  var s = Math.max(0, Math.floor(ms / 1000)), h = Math.floor(s / 3600), m = Math.floor(s / 60) % 60, x = s % 60;
  var dd = function (n) { return (n < 10 ? "0" : "") + n; };
  return h ? h + ":" + dd(m) + ":" + dd(x) : m + ":" + dd(x);
}
function pintar() {
  if (!cred || jugando) return;
  var f = { directo: pintarDirecto, mando: pintarMando, pc: pintarPc, juegos: pintarJuegos, botones: pintarBotones }[pestana];
  // A half-typed text, an open list or a slider under the finger survives the polls.
  var foco = document.activeElement;
  if (foco && (foco.tagName === "SELECT" || (foco.tagName === "INPUT" && foco.type !== "range")) || arrastrando) return;
  raiz.textContent = ""; f().forEach(function (n) { if (n) raiz.appendChild(n); });
}
function pintarAlertas() {
  var lista = estado.alertas || [], textos = lista.map(function (a) { return a.texto; });
  alertasEl.textContent = "";
  lista.forEach(function (a) { alertasEl.appendChild(el("div", { clase: a.nivel === "peligro" ? "peligro" : "", texto: a.texto })); });
  if (textos.some(function (t) { return alertasAntes.indexOf(t) < 0; }) && navigator.vibrate) navigator.vibrate([300, 120, 300]);
  alertasAntes = textos;
}
function pintarDirecto() {
  var d = estado.directo || {}, nodos = [];
  if (/Android/i.test(navigator.userAgent) && !app && T.versionapk)
    nodos.push(el("div", { clase: "caja" }, [el("a", { href: "/Remotevyr.apk", texto: T.instalar, estilo: "color:#3ddcff;font-weight:600" }), el("p", { clase: "tenue", texto: T.instalartip })]));
  if (app && app.version && Number(app.version()) < Number(T.versionapk))
    nodos.push(el("div", { clase: "caja" }, [el("b", { texto: T.appnueva }), el("p", { clase: "tenue", texto: T.appnuevatip }),
      el("button", { clase: "ancho", texto: T.appactualizar, onclick: function () { app.actualizar(); } })]));
  var linea = d.activo ? el("div", { clase: "vivo", texto: T.endirecto + " · " + reloj((d.ahora || 0) - (d.desde || 0)) }) : el("div", { texto: T.sinemitir });
  nodos.push(el("div", { clase: "caja", id: "linea-directo" }, [linea].concat((d.destinos || []).map(function (x) {
    var s = { bien: T.saludbien, justa: T.saludjusta, mal: T.saludmal }[x.salud];
    return el("div", { clase: "tenue", texto: [x.nombre, x.kbps ? (x.kbps / 1000).toFixed(1) + " Mbps" : "", x.espectadores != null ? x.espectadores + " " + T.espectadores : "", s || "", x.perdidas ? x.perdidas + " " + T.perdidas : ""].filter(Boolean).join(" · ") });
  }))));
  var plataformas = estado.plataformas || [], elegida = plataformas.some(function (p) { return p.elegida; });
  if (!d.activo && plataformas.length) {
    nodos = nodos.concat(caja(T.ddonde, [el("div", { clase: "fila" }, plataformas.map(function (p) {
      var col = { twitch: "#9146ff", youtube: "#ff0033", kick: "#53fc18", tiktok: "#25f4ee" }[p.id] || "#ff4d5e";
      return el("button", { texto: p.nombre, clase: p.elegida ? "marcado" : "", estilo: p.elegida ? "background:" + col + ";border-color:" + col : "border-color:" + col, disabled: !p.clave && !p.elegida, onclick: function () { orden({ orden: "directo_elegir", id: p.id, valor: p.elegida ? 0 : 1 }); } });
    })), plataformas.some(function (p) { return !p.clave; }) ? el("p", { clase: "tenue", texto: T.dsinclave }) : null]));
    var firma = JSON.stringify(plataformas.map(function (p) { return [p.id, p.elegida, p.max, p.formatos]; }));
    if (firma !== calidadFirma || !calidadNodos) { calidadFirma = firma; calidadNodos = plataformas.filter(function (p) { return p.elegida; }).map(calidad); }
    nodos = nodos.concat(calidadNodos);
  }
  var inicio = el("button", { clase: "ancho grande", texto: d.activo ? T.parar : elegida ? T.empezar : T.delige, disabled: !d.activo && !elegida });
  nodos.push(dosToques(inicio, T.seguro, function () { orden({ orden: d.activo ? "directo_parar" : "directo_empezar" }); }));
  nodos.push(el("button", { clase: "ancho" + (previaOn ? " marcado" : ""), texto: T.vistaprevia, onclick: function () { previaOn = !previaOn; imagen = null; orden({ orden: "previa", valor: previaOn ? 1 : 0 }); pintar(); } }));
  if (previaOn) nodos.push(imagen ? el("img", { clase: "previa", src: imagen, alt: "" }) : el("p", { clase: "tenue", id: "sinprevia", texto: T.sinprevia }));
  var escenas = estado.escenas || [];
  if (escenas.length) nodos = nodos.concat(caja(T.escenas, [el("div", { clase: "fila" }, escenas.map(function (s, i) {
    var enAire = (d.escena || escenas[0].id) === s.id;
    return el("button", { clase: enAire ? "marcado" : "", texto: s.nombre + (s.id === estado.pausa ? " · " + T.pausa : ""), onclick: function () { orden({ orden: "escena", id: s.id }); } });
  }))]));
  var g = estado.grabacion;
  nodos = nodos.concat(caja(T.grabacion, [el("div", { clase: "fila" }, [
    el("button", { texto: T.clip, onclick: function () { if (estado.clips === false) aviso(T.clipsoff); else orden({ orden: "clip" }, T.hecho); } }),
    el("button", { clase: g ? "marcado" : "", texto: g ? T.pararrec + " · " + reloj((g.segundos || 0) * 1000) : T.grabar, onclick: function () { orden({ orden: "grabar" }); } })]),
    el("div", { clase: "fila", estilo: "margin-top:8px" }, [
    el("button", { texto: g && g.pausada ? T.seguirrec : T.pausarrec, disabled: !g, onclick: function () { orden({ orden: "grabar_pausa" }); } }),
    el("button", { texto: T.marca, disabled: !g, onclick: function () { orden({ orden: "marca" }, T.hecho); } })])]));
  var mensajes = chatAbierto ? [el("div", { clase: "chat", id: "chat" }, chat.length ? chat.map(function (m) {
    var autor = el("b", { texto: m.autor + ": " });
    if (/^#[0-9a-fA-F]{6}$/.test(m.color)) autor.style.color = m.color;
    return el("div", {}, [autor, document.createTextNode(m.texto)]);
  }) : [el("p", { clase: "tenue", texto: T.chatvacio })]), el("div", { clase: "fila", estilo: "margin-top:8px" }, [
    el("input", { id: "chat-texto", placeholder: T.escribe, maxLength: 500, onkeydown: function (e) { if (e.key === "Enter") enviarChat(); } }),
    el("button", { texto: T.enviar, estilo: "flex:0 0 auto", onclick: enviarChat })])] : [];
  nodos = nodos.concat(caja(T.chat, [el("div", { clase: "fila" }, [
    el("button", { clase: estado.micro_mudo ? "marcado" : "", texto: estado.micro_mudo ? T.microoff : T.microon, onclick: function () { orden({ orden: "micro" }); } }),
    el("button", { clase: chatAbierto ? "marcado" : "", texto: T.chat, onclick: function () { chatAbierto = !chatAbierto; pintar(); } })])].concat(mensajes)));
  setTimeout(function () { var c = document.getElementById("chat"); if (c) c.scrollTop = c.scrollHeight; }, 0);
  return nodos;
}
// Rebuilt only when the platforms change, so an open list or a half-typed number survives the polls.
var calidadFirma = "", calidadNodos = null;
function calidad(p) {
  function lista(valores, actual, cambio) {
    return el("select", { onchange: function (e) { cambio(valores[e.target.selectedIndex][0]); } }, valores.map(function (v) {
      return el("option", { texto: v[1], selected: String(v[0]) === String(actual) });
    }));
  }
  var enviar = function (extra) { orden(Object.assign({ orden: "directo_calidad", id: p.id, valor: 0, resolucion: "", fps: 0, formato: "" }, extra)); };
  var mbps = el("input", { type: "number", min: 1, max: p.max, step: 0.5, value: p.mbps, estilo: "flex:1", onchange: function () {
    var v = Number(mbps.value);
    if (!(v > 0)) { mbps.value = p.mbps; return; }
    v = Math.min(Math.max(v, 1), p.max || v); mbps.value = v; enviar({ valor: v });
  } });
  var hijos = [el("b", { texto: p.nombre }), el("p", { clase: "tenue", texto: T.dres }),
    lista([["nativa", T.dpantalla], ["1440", "1440p"], ["1080", "1080p"], ["720", "720p"]], p.resolucion, function (v) { enviar({ resolucion: v }); }),
    el("div", { estilo: "height:8px" }),
    lista([[30, "30 FPS"], [60, "60 FPS"]], p.fps, function (v) { enviar({ fps: v }); }),
    el("div", { clase: "fila", estilo: "margin-top:8px;align-items:center" }, [mbps, el("span", { clase: "tenue", estilo: "flex:1", texto: "Mbps ≤ " + p.max })])];
  if ((p.formatos || []).length > 1) {
    var nombres = { auto: T.dauto, av1: "AV1", hevc: "HEVC", h264: "H.264" };
    hijos.push(el("div", { estilo: "height:8px" }), lista(p.formatos.map(function (f) { return [f, nombres[f] || f]; }), p.formato, function (v) { enviar({ formato: v }); }));
  }
  return el("div", { clase: "caja" }, hijos);
}
async function enviarChat() {
  var i = document.getElementById("chat-texto"), t = i.value.trim();
  if (!t) return;
  if (await orden({ orden: "chat_enviar", texto: t })) { i.value = ""; i.blur(); }
}
function pintarMando() {
  var v = estado.video || {}, nodos = [];
  var dur = v.duracion || 0;
  nodos = nodos.concat(caja(T.video, [el("div", { texto: !v.hay ? T.sinvideo : v.titulo || T.video }), v.artista ? el("div", { clase: "tenue", texto: v.artista }) : null,
    dur ? el("div", { clase: "barra-progreso" }, [el("div", { estilo: "width:" + Math.min(100, 100 * (v.posicion || 0) / dur) + "%" })]) : null,
    dur ? el("div", { clase: "tenue", texto: reloj((v.posicion || 0) * 1000) + " / " + reloj(dur * 1000) }) : null,
    el("div", { clase: "fila" }, [el("button", { texto: "−10", onclick: function () { orden({ orden: "video_saltar", valor: -1 }); } }),
      el("button", { texto: v.reproduciendo ? "❚❚" : "▶", onclick: function () { orden({ orden: "video_pausa" }); } }),
      el("button", { texto: "+10", onclick: function () { orden({ orden: "video_saltar", valor: 1 }); } })])]));
  var vol = Date.now() < volTocado ? volMostrado : v.volumen != null ? v.volumen : 0;
  var nivel = el("div", { texto: v.mudo ? T.silenciar : vol + " %" });
  var desliza = el("input", { type: "range", min: 0, max: 100, value: vol, estilo: "min-height:40px", oninput: function () { arrastrando = true; volMostrado = Number(desliza.value); nivel.textContent = desliza.value + " %"; }, onchange: function () { arrastrando = false; volMostrado = Number(desliza.value); volTocado = Date.now() + 800; orden({ orden: "volumen", valor: volMostrado }); } });
  nodos = nodos.concat(caja(T.volumen, [nivel, desliza, el("div", { clase: "fila" }, [
    el("button", { texto: "−", onclick: function () { orden({ orden: "volumen_paso", valor: -5 }); } }),
    el("button", { clase: v.mudo ? "marcado" : "", texto: T.silenciar, onclick: function () { orden({ orden: "volumen_mudo" }); } }),
    el("button", { texto: "+", onclick: function () { orden({ orden: "volumen_paso", valor: 5 }); } })])]));
  if (!estado.raton) return nodos.concat(caja(T.raton, [el("p", { clase: "tenue", texto: estado.sinapp ? T.soloapp : T.ratonoff })]));
  var texto = el("input", { placeholder: T.escribepc, maxLength: 500 });
  var teclas = [["intro", T.intro], ["borrar", T.borrar], ["esc", "Esc"], ["izquierda", "←"], ["arriba", "↑"], ["abajo", "↓"], ["derecha", "→"], ["espacio", "␣"], ["f11", T.completa]];
  return nodos.concat(caja(T.raton, [touchpad(), el("div", { clase: "fila", estilo: "margin-top:8px" }, [
    el("button", { texto: T.izq, onclick: function () { rapida({ orden: "raton_clic", id: "izq" }); } }),
    el("button", { texto: T.der, onclick: function () { rapida({ orden: "raton_clic", id: "der" }); } })]),
    el("div", { clase: "fila", estilo: "margin-top:8px" }, [texto, el("button", { texto: T.enviar, estilo: "flex:0 0 auto", onclick: function () { if (texto.value) orden({ orden: "escribir", texto: texto.value }).then(function (ok) { if (ok) texto.value = ""; }); } })]),
    el("div", { clase: "fila", estilo: "margin-top:8px" }, teclas.map(function (k) { return el("button", { texto: k[1], estilo: "flex:1 0 28%", onclick: function () { rapida({ orden: "tecla", id: k[0] }); } }); }))]));
}
// One movement request on its way at a time; what happens meanwhile is merged into the next.
async function moverPendiente() {
  if (enCamino) return;
  var r = Math.round(pendR), x = Math.round(pendX), y = Math.round(pendY);
  if (!r && !x && !y) return;
  enCamino = true;
  if (r) { pendR -= r; await rapida({ orden: "rueda", y: r }); }
  else { pendX -= x; pendY -= y; await rapida({ orden: "raton", x: x, y: y }); }
  enCamino = false; moverPendiente();
}
function touchpad() {
  var pad = el("div", { clase: "pad", id: "touchpad", texto: T.ratontip });
  var ultimo = null, inicio = 0, recorrido = 0, dedos = 0;
  function centro(t) { var x = 0, y = 0; for (var i = 0; i < t.length; i++) { x += t[i].clientX; y += t[i].clientY; } return { x: x / t.length, y: y / t.length }; }
  pad.addEventListener("touchstart", function (e) { e.preventDefault(); if (!dedos) { inicio = Date.now(); recorrido = 0; } dedos = Math.max(dedos, e.touches.length); ultimo = centro(e.touches); }, { passive: false });
  pad.addEventListener("touchmove", function (e) {
    e.preventDefault(); var c = centro(e.touches); if (!ultimo) { ultimo = c; return; }
    var dx = c.x - ultimo.x, dy = c.y - ultimo.y; recorrido += Math.abs(dx) + Math.abs(dy); ultimo = c;
    if (e.touches.length >= 2) pendR += -6 * dy; else { pendX += 1.8 * dx; pendY += 1.8 * dy; }
    moverPendiente();
  }, { passive: false });
  pad.addEventListener("touchend", function (e) {
    e.preventDefault(); ultimo = e.touches.length ? centro(e.touches) : null;
    if (!e.touches.length) { if (recorrido < 10 && Date.now() - inicio < 250) rapida({ orden: "raton_clic", id: dedos >= 2 ? "der" : "izq" }); dedos = 0; }
  }, { passive: false });
  return pad;
}
function pintarPc() {
  var p = estado.pc || {};
  function num(v, dec) { return v == null ? "–" : Number(v).toFixed(dec || 0); }
  function cifra(v, pie, dec) { return el("div", { clase: "cifra" }, [el("b", { texto: num(v, dec) }), el("span", { clase: "tenue", texto: pie })]); }
  var nodos = [].concat(
    caja(T.fps, [el("div", { clase: "cifras" }, [cifra(p.fps, "FPS")])]),
    caja(T.ram, [el("div", { texto: num(p.ram, 1) + " / " + num(p.ram_total) + " GB" })]),
    caja(T.cpu, [el("div", { clase: "cifras" }, [cifra(p.cpu_uso, "%"), cifra(p.cpu_temp, "°C"), cifra(p.cpu_mhz, "MHz"), cifra(p.cpu_w, "W")])]),
    caja(T.gpu, [el("div", { clase: "cifras" }, [cifra(p.gpu_uso, "%"), cifra(p.gpu_temp, "°C"), cifra(p.gpu_mhz, "MHz"), cifra(p.gpu_w, "W")])]),
    caja(T.vram, [el("div", { texto: num(p.vram, 1) + " / " + num(p.vram_total) + " GB" })]));
  if (estado.sinapp) return nodos.concat(caja(null, [el("p", { clase: "tenue", texto: T.soloapp })]));
  return nodos.concat(caja(T.energia, [el("div", { clase: "fila" }, ["suspender", "reiniciar", "apagar"].map(function (id) {
    return dosToques(el("button", { texto: T[id] }), T.seguro, function () { orden({ orden: "energia", id: id }); });
  }))]));
}
function pintarJuegos() {
  var nodos = [];
  if (app && app.mandoEmpezar) nodos = nodos.concat(caja(T.jugarmando, T.tienda ? [el("p", { clase: "tenue", texto: T.jugartienda })] :
    [el("p", { clase: "tenue", texto: T.jugartip }), el("button", { clase: "ancho", texto: T.jugarempezar, onclick: empezarJuego })]));
  var q = busca.trim().toLowerCase();
  var buscar = el("input", { id: "buscar", placeholder: T.buscar, value: busca, oninput: function () { busca = buscar.value; lista.textContent = ""; filas().forEach(function (f) { lista.appendChild(f); }); } });
  var lista = el("div", {});
  function filas() {
    q = busca.trim().toLowerCase();
    return juegos.filter(function (j) { return j.nombre.toLowerCase().indexOf(q) >= 0; }).slice(0, 100).map(function (j) {
      return dosToques(el("button", { clase: "ancho", texto: j.nombre, estilo: "text-align:left" }), T.abrir, function () { orden({ orden: "juego", id: j.id }, T.abriendo); });
    });
  }
  filas().forEach(function (f) { lista.appendChild(f); });
  return nodos.concat([buscar, lista]);
}
function pintarBotones() {
  var lista = estado.botones || [];
  var nodos = [el("button", { clase: "ancho" + (editando ? " marcado" : ""), texto: editando ? T.listo : T.editar, onclick: function () { editando = !editando; if (editando && !juegos.length) cargarJuegos(); pintar(); } })];
  if (!editando) {
    if (!lista.length) return nodos.concat([el("p", { clase: "tenue", texto: T.sinbotones })]);
    return nodos.concat(lista.map(function (b) {
      return el("button", { clase: "ancho grande", texto: b.nombre, estilo: "background:" + b.color + ";border-color:" + b.color + ";color:#07080f", onclick: function () { orden({ orden: b.orden, id: b.oid, valor: b.valor }, T.hecho); } });
    }));
  }
  function cambiar(nueva) { orden({ orden: "botones", botones: nueva }); }
  lista.forEach(function (b, i) {
    nodos.push(el("div", { clase: "caja fila" }, [el("span", { texto: b.nombre, estilo: "color:" + b.color + ";flex:2;align-self:center" }),
      el("button", { texto: "←", disabled: i === 0, onclick: function () { var n = lista.slice(); n[i] = n[i - 1]; n[i - 1] = b; cambiar(n); } }),
      el("button", { texto: "→", disabled: i === lista.length - 1, onclick: function () { var n = lista.slice(); n[i] = n[i + 1]; n[i + 1] = b; cambiar(n); } }),
      el("button", { texto: "✕", onclick: function () { cambiar(lista.filter(function (x) { return x !== b; })); } })]));
  });
  var acciones = [[T.clip, "clip", "", 0], [T.grabar, "grabar", "", 0], [T.pausarrec, "grabar_pausa", "", 0], [T.marca, "marca", "", 0], [T.micro, "micro", "", 0],
    ["▶❚❚", "video_pausa", "", 0], ["−10", "video_saltar", "", -1], ["+10", "video_saltar", "", 1], [T.volumen + " −", "volumen_paso", "", -5], [T.volumen + " +", "volumen_paso", "", 5], [T.silenciar, "volumen_mudo", "", 0]]
    .concat((estado.escenas || []).map(function (s) { return [s.nombre, "escena", s.id, 0]; }))
    .concat(juegos.slice(0, 200).map(function (j) { return [j.nombre, "juego", j.id, 0]; }));
  var color = "#ff4d5e";
  var accion = el("select", { estilo: "width:100%", onchange: function () { nombre.value = acciones[accion.selectedIndex][0].slice(0, 30); } }, acciones.map(function (a) { return el("option", { texto: a[0] }); }));
  var nombre = el("input", { placeholder: T.nombre, maxLength: 30, value: acciones[0][0] });
  var muestras = el("div", { clase: "muestras" }, ["#ff4d5e", "#ffb547", "#2ee6a0", "#3ddcff", "#7c6bff", "#ff3d9a"].map(function (c) {
    return el("button", { estilo: "background:" + c + ";border-color:" + (c === color ? "#f4f6ff" : c), onclick: function (e) { color = c; Array.prototype.forEach.call(muestras.children, function (m) { m.style.borderColor = m === e.currentTarget ? "#f4f6ff" : m.style.backgroundColor; }); } });
  }));
  var b6 = new Uint8Array(6);
  nodos = nodos.concat(caja(null, [accion, el("div", { estilo: "height:8px" }), nombre, muestras, el("button", { clase: "ancho", texto: T.anadir, disabled: lista.length >= 24, onclick: function () {
    var a = acciones[accion.selectedIndex]; if (lista.length >= 24) return;
    crypto.getRandomValues(b6);
    cambiar(lista.concat([{ id: hex(b6), nombre: (nombre.value.trim() || a[0]).slice(0, 30), color: color, orden: a[1], oid: a[2], valor: a[3] }]));
  } })]));
  return nodos;
}
// ---- gamepad mode (inside the app only) ------------------------------------------------------------
var mandoTemporizador = 0;
function empezarJuego() {
  app.mandoEmpezar(); jugando = true; if (previaOn) { previaOn = false; orden({ orden: "previa", valor: 0 }); }
  var b = document.getElementById("barra"); if (b) b.style.display = "none"; alertasEl.style.display = "none";
  var estadoEl = el("p", {}), nombreEl = el("p", { clase: "tenue" }), escanear = el("button", { clase: "ancho", texto: T.escanear, onclick: function () { app.escanear(); } });
  raiz.textContent = "";
  [el("h2", { texto: T.jugarmando }), nombreEl, estadoEl, el("p", { clase: "tenue", texto: T.jugarpantalla }), escanear,
   el("button", { clase: "ancho grande", texto: T.jugarparar, onclick: pararJuego })].forEach(function (n) { raiz.appendChild(n); });
  function mirar() {
    var partes = String(app.mandoEstado() || "").split("\n"), w = partes[0], n = partes[1] || "";
    nombreEl.textContent = n; escanear.style.display = w === "sinvincular" ? "" : "none";
    estadoEl.style.color = w === "listo" && n ? "#2ee6a0" : "";
    estadoEl.textContent = w === "listo" ? (n ? T.jugarlisto : T.jugarsinmando) : { sinpc: T.sinconexion, apagado: T.jugarapagado, sinvigem: T.jugarsinvigem, sinvincular: T.jugarsinvincular }[w] || T.jugarconectando;
  }
  mirar(); mandoTemporizador = setInterval(mirar, 500);
}
function pararJuego() {
  app.mandoParar(); jugando = false; clearInterval(mandoTemporizador);
  var b = document.getElementById("barra"); if (b) b.style.display = ""; alertasEl.style.display = "";
  elegir("juegos"); sondear();
}
// ---- polls ----------------------------------------------------------------------------------------
async function cicloPrevia() {
  if (cred && previaOn && pestana === "directo" && !document.hidden && !jugando) {
    try {
      var r = await api("/api/previa"), antes = imagen;
      imagen = r.estado === 200 ? r.texto : null;
      var img = raiz.querySelector("img.previa");
      if (img && imagen) img.src = imagen; else if (!!antes !== !!imagen) pintar();
    } catch (e) {}
  }
  setTimeout(cicloPrevia, 1000);
}
async function cicloChat() {
  if (cred && chatAbierto && pestana === "directo" && !document.hidden && !jugando) {
    try { var r = await api("/api/chat"); if (r.ok) { chat = JSON.parse(r.texto).lista || []; pintar(); } } catch (e) {}
  }
  setTimeout(cicloChat, 2500);
}
// ---- start-up -------------------------------------------------------------------------------------
async function empezar() {
  cred = leerCred();
  var frag = location.hash.slice(1), y = /(?:^|&)y=([0-9a-fA-F]+)/.exec(frag), n = /(?:^|&)n=([0-9a-fA-F]+)/.exec(frag);
  if (y || n) history.replaceState(null, "", location.pathname + location.search);
  if (y) guardarCred({ id: derivar("id", y[1]).slice(0, 16), llave: derivar("llave", y[1]) });
  else if (n) {
    var ua = navigator.userAgent, nombre = /iPhone/.test(ua) ? "iPhone" : /Android/.test(ua) ? "Android" : "Móvil";
    try {
      var r = await fetch("/api/vincular", { method: "POST", cache: "no-store", headers: { "Content-Type": "application/json" }, body: JSON.stringify({ prueba: derivar("prueba", n[1]), anterior: cred ? cred.id : "", nombre: nombre }) });
      var j = {}; try { j = await r.json(); } catch (e) {}
      if (j.ok) guardarCred({ id: derivar("id", n[1]).slice(0, 16), llave: derivar("llave", n[1]) });
      else if (!cred) return pantallaVincular(j.error || T.vincular);
    } catch (e) { if (!cred) return pantallaVincular(T.sinconexion); }
  }
  await hora();
  setInterval(function () { if (!jugando) hora(); }, 60000);
  if (!cred) return pantallaVincular();
  barra(); elegir("directo"); sondear();
  if (app && app.mandoJugando && app.mandoJugando()) empezarJuego();
}
setInterval(sondear, 2000);
document.addEventListener("visibilitychange", sondear);
var pintarAntes = pintar;
pintar = function () { if (document.getElementById("barra")) pintarAntes(); };
cicloPrevia(); cicloChat();
empezar();
})();
</script>
</body></html>
)pagina";
// clang-format on
