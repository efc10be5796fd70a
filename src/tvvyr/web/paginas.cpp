// The two pages a TV opens at /{code}. Their script is written for old TV browsers: ES5 only, no
// arrow functions, no let or const, no template strings, every newer object checked before use.
#include "idioma/idioma.hpp"
#include "nucleo/json.hpp"
#include "tvvyr/web/rutas.hpp"

namespace tvvyr::web {
namespace {

// Put into both pages at their {{ESTILO}} marker. It comes first in each style element, so a
// page's later rules win: the file page turns the body background from #07080f to #000.
constexpr const char* kEstilo =
    "html,body{margin:0;height:100%;background:#07080f;color:#fff;font-family:Arial,Helvetica,sans-serif}";

// The script runs as a chain: arrancar asks /info and picks the stream, cabecera fetches the
// header that must enter the SourceBuffer first, siguiente pulls fragments from number `n`, and
// meter joins what is queued into one append when the buffer is idle. If MediaSource does not
// accept the codec, the video element plays /directo.mp4 by itself. `gen` ties callbacks to their
// round: rehacer raises it, and an answer or timer from an earlier round sees the mismatch and
// drops out. `roto` marks a stop that otraVez will not retry. {{ESTILO}} and {{T}} must each
// appear once, as cambiar replaces one occurrence.
constexpr const char* kPaginaTv = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width,initial-scale=1">
<title>Vornelle TVvyr</title>
<style>{{ESTILO}}
#v{position:fixed;left:0;top:0;width:100%;height:100%;background:#000;object-fit:contain}
#capa{position:fixed;left:0;right:0;bottom:8%;text-align:center}
#msg{font-size:30px;text-shadow:0 2px 6px #000;margin-bottom:18px}
#ok{font-size:34px;font-weight:bold;padding:16px 44px;border-radius:16px;border:0;background:#3ddcff;color:#07080f}
#ok:focus{outline:4px solid #fff}
</style></head><body>
<video id="v" autoplay playsinline muted></video>
<div id="capa"><div id="msg"></div><button id="ok"></button></div>
<script>
(function () {
var T = {{T}};
var B = location.pathname.replace(/\/+$/, '');
var v = document.getElementById('v'), msg = document.getElementById('msg'), ok = document.getElementById('ok');
var numero = null, codecs = '', sonido = false, aparte = false, pcm = false, extra = 0, n = 0, ns = 0;
var ms = null, sb = null, cola = [], iniciado = false, sucio = false, sinSitio = 0, clavesDicho = false;
var gen = 0, roto = false, empezado = false, pulsado = false, cortaV = null, cortaS = null, revisar = null;
var FL = !!(window.fetch && window.ReadableStream && window.Promise && window.Uint8Array);
var hevcDicho = false, noHevc = false, noAv1 = false, imagen = false, avanza = false, desde = 0, intentos = 0;
var obj = 0.03, suelo = 0.015, coste = 0.1, margen = 0.15, salto = 0, medir = 0, medirT = 0, bien = 0, antes = -1;
var parada = 0, ultParon = 0, ultB = [], minL = 9, antA = 0, paronIni = 0, paronFin = 0, paronMargen = 1, ultSube = 0;
var ult = -1, quieto = 0, progresivo = false;
var ac = null, gan = null, oyendo = false, base = null, colchon = 0.04, sueloS = 0.03, finS = 0, minA = 9, minT = 0;
var cuenta = 0, ultSub = 0, restoS = null, ultCambioS = 0, ultSonando = 0;

function ahora() { return new Date().getTime(); }
function decir(t) { msg.textContent = t || ''; }
function dir(r) { return B + r + (r.indexOf('?') < 0 ? '?' : '&') + 'r=' + ahora(); }
function esta(g) { return g === gen && !roto; }
function despues(f, ms2) { var g = gen; return setTimeout(function () { if (esta(g)) f(); }, ms2); }

// One request; the callback gets the status, the body as bytes or text, and the request.
function pedir(ruta, bin, f) {
  var x = new XMLHttpRequest(), g = gen, hecho = false;
  x.open('GET', dir(ruta), true);
  x.timeout = 20000;
  if (bin) x.responseType = 'arraybuffer';
  function fin(st) { if (hecho) return; hecho = true; if (g === gen) f(st, st > 0 ? x.response : null, x); }
  x.onload = function () { fin(x.status); };
  x.onerror = function () { fin(-1); };
  x.ontimeout = function () { fin(-1); };
  x.send();
  return x;
}

// Reads an answer as it arrives; `alFin` gets the status, or -1 for a network error, -2 when the
// body cannot be read piece by piece, 0 at its end, and the answer's headers when there are some.
// `alEmpezar` runs once the answer's head is in.
function correr(ruta, trozo, alFin, alEmpezar) {
  var g = gen, ctl = window.AbortController ? new AbortController() : null, parado = false, lector = null, cabezas = null;
  var op = { cache: 'no-store' };
  if (ctl) op.signal = ctl.signal;
  function acabar(x) { if (!parado) { parado = true; if (g === gen) alFin(x, cabezas); } }
  fetch(dir(ruta), op).then(function (r) {
    cabezas = r.headers;
    if (r.status !== 200) return acabar(r.status);
    if (!r.body || !r.body.getReader) { FL = false; return acabar(-2); }
    if (alEmpezar) alEmpezar();
    lector = r.body.getReader();
    function leer() {
      lector.read().then(function (p) {
        if (parado || g !== gen) { try { lector.cancel(); } catch (e) {} return; }
        if (p.done) return acabar(0);
        trozo(p.value);
        leer();
      }, function () { acabar(0); });
    }
    leer();
  }, function () { acabar(-1); });
  return function () { parado = true; try { if (lector) lector.cancel(); } catch (e) {} if (ctl) ctl.abort(); };
}

function tieneFuente() { return !!(window.MediaSource && MediaSource.isTypeSupported); }
function acepta(c) { return tieneFuente() && MediaSource.isTypeSupported('video/mp4; codecs="' + c + '"'); }

// The player's state: a 404 means the code changed, a 403 "echada" that this TV was kicked;
// anything else that is not the state is a reconnect.
function pedirInfo(f) {
  pedir('/info', false, function (st, cuerpo) {
    if (st === 404) return cambiado();
    if (st === 403 && cuerpo === 'echada') return echada();
    if (st !== 200) return otraVez();
    var i; try { i = JSON.parse(cuerpo); } catch (e) { return otraVez(); }
    f(i);
  });
}

function arrancar() {
  if (roto) return;
  pedirInfo(function (i) {
    if (numero !== null && i.numero !== numero) return rehacer();
    if (i.acabada) { decir(i.error || T.acabada); despues(arrancar, 3000); return; }
    if (!hevcDicho) {
      hevcDicho = true;
      pedir('/hevc?si=' + (acepta('hvc1.1.6.L123.B0') ? 1 : 0), false, function () {});
      pedir('/av1?si=' + (acepta('av01.0.08M.08') ? 1 : 0), false, function () {});
    }
    pcm = !!ac && !!i.pcm;
    aparte = pcm || (!i.pcm && !!i.imagen);
    var comienzo = aparte ? i.ultimo_imagen : i.ultimo;
    var c = aparte ? i.codecs_imagen : i.codecs;
    if (!i.listo || comienzo === null || comienzo === undefined ||
        (c.indexOf('hvc1') === 0 && noHevc) || (c.indexOf('av01') === 0 && noAv1)) {
      decir(T.esperando); despues(arrancar, 1000); return;
    }
    numero = i.numero; codecs = c; sonido = codecs.indexOf('mp4a') >= 0;
    if (!oyendo) ns = i.sonido || 0;
    extra = aparte ? (i.extra || 0) : 0;
    suelo = sonido ? 0.1 : 0.015;
    if (obj < suelo) obj = suelo;
    var alto = i.alto || 0, tizen = navigator.userAgent.indexOf('Tizen') >= 0;
    if (!acepta(codecs) || (alto > 1080 && codecs.indexOf('avc1') === 0 && tizen)) {
      aparte = false; pcm = false; extra = 0; progresivo = true;
      v.src = B + '/directo.mp4';
      listo();
      return;
    }
    if (ms) {
      if (iniciado) { n = comienzo; siguiente(); } else if (sb) { cabecera(comienzo); }
      return;
    }
    ms = new MediaSource();
    var g = gen;
    ms.addEventListener('sourceopen', function () {
      if (g !== gen || sb) return;
      try { sb = ms.addSourceBuffer('video/mp4; codecs="' + codecs + '"'); } catch (e) { location.reload(); return; }
      sb.addEventListener('updateend', meter);
      cabecera(comienzo);
    });
    v.src = URL.createObjectURL(ms);
  });
}

function cabecera(comienzo) {
  pedir(aparte ? '/imagen.mp4' : '/inicio.mp4', true, function (st, cuerpo) {
    if (st !== 200) return otraVez();
    iniciado = true; desde = ahora();
    cola.push(new Uint8Array(cuerpo)); meter();
    n = comienzo;
    siguiente();
    oir();
  });
}

function otraVez() { if (roto) return; decir(T.cortado); despues(rehacerSuave, 2000); }
function rehacerSuave() { arrancar(); }

function alDia() {
  if (roto) return;
  pedirInfo(function (i) {
    if (i.numero !== numero) return rehacer();
    var c = aparte ? i.ultimo_imagen : i.ultimo;
    if (c === null || c === undefined) { despues(alDia, 300); return; }
    n = c; siguiente();
  });
}

function cambiado() { roto = true; decir(T.cambiado); setTimeout(function () { location.href = '/'; }, 3000); }
function echada() {
  roto = true; gen++; if (revisar) { clearInterval(revisar); revisar = null; }
  try { v.pause(); } catch (e) {}
  decir(T.echada); ok.style.display = 'none';
}

function recibido(b) {
  cola.push(b); llega(); meter();
  if (pulsado && empezado) decir('');
}

function siguiente() {
  if (roto) return;
  var ruta = (aparte ? '/imagen/' : '/trozo/') + n;
  if (FL) {
    if (cortaV) cortaV();
    if (sucio) { cola = []; try { if (sb && !sb.updating) sb.abort(); } catch (e) {} sucio = false; }
    var algo = false, g = gen, vigia = null;
    cortaV = correr(ruta + '/corrido', function (b) {
      algo = true; sucio = true; recibido(b);
    }, function (st) {
      if (vigia) clearTimeout(vigia);
      if (!FL && st === -2) return siguiente();
      if (st === 204 || st === -2) return siguiente();
      if (st === 410 || (st === 0 && algo)) return alDia();
      otraVez();
    }, function () {
      vigia = setTimeout(function () {
        if (g !== gen || algo) return;
        // This browser hands over whole answers only: one request per fragment from now on.
        FL = false; if (cortaV) cortaV(); siguiente();
      }, 3000);
    });
    return;
  }
  pedir(ruta, true, function (st, cuerpo, x) {
    if (st === 200) {
      var k = parseInt(x.getResponseHeader('X-Trozos'), 10);
      n += isNaN(k) ? 1 : k;
      recibido(new Uint8Array(cuerpo));
      return siguiente();
    }
    if (st === 204) return siguiente();
    if (st === 410) return alDia();
    otraVez();
  });
}

function meter() {
  if (roto || !sb || sb.updating || !cola.length) return;
  var total = 0, i, junto;
  for (i = 0; i < cola.length; i++) total += cola[i].length;
  junto = new Uint8Array(total); total = 0;
  for (i = 0; i < cola.length; i++) { junto.set(cola[i], total); total += cola[i].length; }
  try {
    sb.appendBuffer(junto); cola = []; sinSitio = 0;
  } catch (e) {
    if (cola.length > 4) cola = [cola[cola.length - 1]];
    sinSitio++;
    if (sinSitio >= 3 && !clavesDicho) { clavesDicho = true; pedir('/claves', false, function () {}); }
    var hasta = Math.max(0.1, v.currentTime - (clavesDicho ? 2 : 7));
    try { if (!sb.updating) sb.remove(0, hasta); } catch (e2) {}
  }
}

function llega() {
  if (!sb) return;
  try { var b = sb.buffered; if (b.length) { var m = b.end(b.length - 1) - extra - v.currentTime; if (m < minL) minL = m; } } catch (e) {}
}

function listo() {
  if (empezado) return;
  empezado = true;
  if (!pulsado) decir(T.pulsa);
  var p = v.play(); if (p && p['catch']) p['catch'](function () {});
}

function empezar() {
  if (pulsado) return;
  pulsado = true; v.muted = false;
  var p = v.play(); if (p && p['catch']) p['catch'](function () {});
  if (ac && ac.resume) { try { ac.resume(); } catch (e) {} }
  var g = gen;
  setTimeout(function () {
    if (ac && ac.state !== 'running') {
      var eraAparte = pcm; try { ac.close(); } catch (e) {} ac = null; pcm = false;
      if (eraAparte && g === gen) rehacer();
    }
  }, 3000);
  pantalla(true);
  ok.style.display = 'none';
  if (empezado) decir('');
  oir();
}

function pantalla(entrar) {
  var d = document, el = d.documentElement;
  var dentro = d.fullscreenElement || d.webkitFullscreenElement;
  try {
    if (entrar === true || !dentro) { (el.requestFullscreen || el.webkitRequestFullscreen || function () {}).call(el); }
    else { (d.exitFullscreen || d.webkitExitFullscreen || function () {}).call(d); }
  } catch (e) {}
}

// ---- sound apart --------------------------------------------------------------------------
function oir() {
  if (!pcm || !pulsado || !iniciado || oyendo) return;
  oyendo = true; escuchar();
}
function escuchar() {
  if (!pcm || roto) return;
  var g = gen;
  if (FL) {
    restoS = null;
    cortaS = correr('/sonido/' + ns + '/corrido', function (b) {
      var junto = b;
      if (restoS) { junto = new Uint8Array(restoS.length + b.length); junto.set(restoS, 0); junto.set(b, restoS.length); }
      var usado = sonar(junto, true);
      restoS = junto.subarray(usado);
      if (restoS.length > 1000000) { if (cortaS) cortaS(); restoS = null; despues(escuchar, 1000); }
    }, function (st, cabezas) {
      if (g !== gen) return;
      if (st === 204 || st === -2) return escuchar();
      var sigue = cabezas ? parseInt(cabezas.get('X-Sigue'), 10) : NaN;
      if (st === 410 && !isNaN(sigue)) { ns = sigue; return escuchar(); }
      despues(escuchar, 1000);
    });
    return;
  }
  pedir('/sonido/' + ns, true, function (st, cuerpo, x) {
    if (st === 200) {
      var k = parseInt(x.getResponseHeader('X-Trozos'), 10);
      ns += isNaN(k) ? 1 : k; sonar(new Uint8Array(cuerpo), false); return escuchar();
    }
    if (st === 204) return escuchar();
    var sigue = parseInt(x.getResponseHeader('X-Sigue'), 10);
    if (st === 410 && !isNaN(sigue)) { ns = sigue; return escuchar(); }
    despues(escuchar, 1000);
  });
}
function sonar(buf, corrido) {
  if (!ac) return buf.length;
  if (buf.length < 16) return 0;
  var d = new DataView(buf.buffer, buf.byteOffset, buf.byteLength), p = 0, piezas = [];
  while (p + 12 <= buf.length) {
    var fr = d.getUint32(p, true);
    if (fr === 0 || p + 12 + fr * 4 > buf.length) break;
    piezas.push({ primera: d.getUint32(p + 4, true) + d.getUint32(p + 8, true) * 4294967296, fr: fr, at: p + 12 });
    p += 12 + fr * 4;
  }
  if (!piezas.length) return p;
  if (corrido) ns += piezas.length;
  var a = ac.currentTime, t = ahora(), u = piezas[piezas.length - 1].primera;
  if (base !== null && base + piezas[0].primera / 48000 - a < 0.003 && ultSonando > t - 300 && t - ultCambioS > 500) {
    colchon = Math.min(0.5, colchon + 0.02); sueloS = Math.min(0.2, sueloS + 0.005); base += 0.02; ultCambioS = t; ultSub = t;
  }
  var ade = base === null ? -1 : base + u / 48000 - a;
  if (base === null || ade < 0.01 || ade > colchon + 0.3) {
    base = a + colchon - Math.round(u) / 48000; cuenta = 0; minA = 9; minT = t; ade = colchon;
  }
  var i = 0;
  while (i < piezas.length) {
    var j = i, frames = piezas[i].fr;
    while (j + 1 < piezas.length && piezas[j + 1].primera === piezas[j].primera + piezas[j].fr) { j++; frames += piezas[j].fr; }
    var cuando = base + piezas[i].primera / 48000;
    if (cuando >= a + 0.003 && cuando >= finS - 0.001) {
      var ab = ac.createBuffer(2, frames, 48000), L = ab.getChannelData(0), R = ab.getChannelData(1), k = 0, q, f;
      for (q = i; q <= j; q++) for (f = 0; f < piezas[q].fr; f++) {
        L[k] = d.getInt16(piezas[q].at + f * 4, true) / 32768; R[k] = d.getInt16(piezas[q].at + f * 4 + 2, true) / 32768; k++;
      }
      var src = ac.createBufferSource(); src.buffer = ab; src.connect(gan); src.start(cuando);
      finS = cuando + frames / 48000; ultSonando = t;
    }
    i = j + 1;
  }
  cuenta++; if (ade < minA) minA = ade;
  if (t - minT >= 2000 && cuenta >= 20) {
    if (minA > colchon + 0.02) base -= Math.round((minA - colchon) * 48000) / 48000;
    cuenta = 0; minA = 9; minT = t;
  }
  if (t - ultSub > 30000) { colchon = Math.max(sueloS, colchon - 0.01); ultSub = t; }
  return p;
}

// ---- the tick: gaps, delay and buffer upkeep ----------------------------------------------
function paron(largo) {
  var t = ahora();
  if (t - ultParon < 1000) return;
  ultParon = t; obj = Math.min(1, obj + (largo > 150 ? 0.1 : 0.03)); bien = t;
}
function tic() {
  meter();
  var t = v.currentTime, a = ahora();
  if (t > 0) { imagen = true; avanza = true; }
  if ((codecs.indexOf('hvc1') === 0 || codecs.indexOf('av01') === 0) && !avanza && iniciado && a - desde > 5000) return sinHevc();
  if (pulsado && empezado && v.paused) { var p = v.play(); if (p && p['catch']) p['catch'](function () {}); }
  if (progresivo && empezado) {
    if (t === ult) { if (++quieto >= 80) { quieto = 0; v.src = B + '/directo.mp4?r=' + a; } } else { quieto = 0; ult = t; }
    return;
  }
  if (!sb) return;
  var b; try { b = sb.buffered; } catch (e) { return; }
  if (!b.length) return;
  var ini = b.start(0), fin = b.end(b.length - 1) - extra, i;
  for (i = 0; i + 1 < b.length; i++) {
    if (t >= b.start(i) - 0.25 && t >= b.end(i) - 0.25 && t < b.start(i + 1)) { v.currentTime = b.start(i + 1) + 0.01; return; }
  }
  var atras = fin - t, ra = v.playbackRate || 1, dt = antA ? Math.min(0.5, (a - antA) / 1000) : 0;
  antA = a;
  for (i = 0; i < ultB.length; i++) ultB[i] += (1 - ra) * dt;
  ultB.push(Math.min(atras, minL)); minL = 9; if (ultB.length > 6) ultB.shift();
  var bajo = Math.min.apply(Math, ultB);
  if (medir && a - salto >= 800) { if (t > medirT) coste = Math.max(0, Math.min(1, (coste + atras - medir) / 2)); medir = 0; }
  if (empezado && !v.paused && !v.seeking && a - salto > 1500) {
    if (t === antes) { parada++; if (parada === 5 && !paronIni) paronIni = a - 500; }
    else if (paronIni) {
      var largo = (paronFin || a) - paronIni;
      if (paronMargen <= 0.02 || largo >= 50) paron(largo);
      else if (a - ultSube > 300) { obj = Math.min(1, obj + 0.004); ultSube = a; }
      paronIni = 0; paronFin = 0; parada = 0;
    } else parada = 0;
    if (a - bien > 2500) { obj = Math.max(suelo, obj - 0.005); bien = a; }
  } else { paronIni = 0; parada = 0; }
  antes = t;
  var permitido = (sonido && !aparte ? Math.max(obj, coste) : obj + 0.15) + margen;
  var salta = false;
  if (t < ini || (atras > permitido && a - salto > 2000)) {
    if (a - salto < 6000) margen = Math.min(1.5, margen + 0.1);
    medir = Math.max(0.02, obj - coste); medirT = Math.max(ini, fin - medir); salto = a; ultB = []; minL = 9;
    v.currentTime = medirT; salta = true;
  }
  if (!salta && !(sonido && !aparte)) {
    var e = bajo - obj, r = 1;
    if (e > 0.15) r = 1.25; else if (e > 0.04) r = 1.1; else if (e < -0.02) r = 0.9;
    else if (e > 0.012) r = 1.03; else if (e < -0.006) r = 0.97;
    else if (ra === 1.03 && e > 0.004) r = 1.03; else if (ra === 0.97 && e < -0.002) r = 0.97;
    if (r !== ra) v.playbackRate = r;
  }
  if (!empezado && fin - ini > 0.1) listo();
  if (!sb.updating && t - ini > 12) { try { sb.remove(ini, t - 8); } catch (e3) {} }
}

function sinHevc() {
  if (codecs.indexOf('av01') === 0) { if (noAv1) return; noAv1 = true; pedir('/av1?si=0', false, function () {}); }
  else { if (noHevc) return; noHevc = true; pedir('/hevc?si=0', false, function () {}); }
  despues(rehacer, 1000);
}

v.addEventListener('error', function () {
  var c = v.error ? v.error.code : 0;
  if (c < 3 || roto) return;
  if ((codecs.indexOf('hvc1') === 0 && !noHevc) || (codecs.indexOf('av01') === 0 && !noAv1)) return sinHevc();
  if (imagen && intentos < 3) { intentos++; despues(rehacer, 1000); return; }
  roto = true; decir(T.nopuede);
  var viejo = numero;
  revisar = setInterval(function () {
    pedir('/info', false, function (st, cuerpo) {
      if (st !== 200) return;
      try { if (JSON.parse(cuerpo).numero !== viejo) { clearInterval(revisar); revisar = null; roto = false; rehacer(); } } catch (e) {}
    });
  }, 3000);
});
v.addEventListener('waiting', function () {
  if (empezado && !v.seeking && !paronIni && ahora() - salto > 1500) {
    paronIni = ahora();
    try { var b = sb.buffered; paronMargen = b.length ? b.end(b.length - 1) - v.currentTime : 0; } catch (e) { paronMargen = 0; }
  }
});
v.addEventListener('playing', function () { if (paronIni) paronFin = ahora(); });

function rehacer() {
  gen++;
  if (revisar) { clearInterval(revisar); revisar = null; }
  if (cortaV) cortaV(); if (cortaS) cortaS(); cortaV = cortaS = null;
  try { v.removeAttribute('src'); v.load(); } catch (e) {}
  ms = null; sb = null; cola = []; iniciado = false; sucio = false; sinSitio = 0; empezado = false; imagen = false; avanza = false;
  progresivo = false; oyendo = false; base = null; finS = 0; restoS = null; numero = null;
  decir(T.conectando);
  arrancar();
}

// ---- remote and pointer -------------------------------------------------------------------
var toque = 0;
document.addEventListener('click', function () { empezar(); });
ok.addEventListener('click', function (e) { empezar(); if (e.stopPropagation) e.stopPropagation(); });
document.addEventListener('dblclick', function () { if (pulsado) pantalla(); });
document.addEventListener('touchend', function () { var t = ahora(); if (pulsado && t - toque < 350) pantalla(); toque = t; });
document.addEventListener('keydown', function (e) {
  if (e.repeat) return;
  var k = e.keyCode;
  if (k === 13) { if (!pulsado) empezar(); else pedir('/mando/pausa', false, function () {}); if (e.preventDefault) e.preventDefault(); }
  else if (pulsado && k === 37) pedir('/mando/menos', false, function () {});
  else if (pulsado && k === 39) pedir('/mando/mas', false, function () {});
  else if (pulsado && k === 38) pantalla();
});

ok.textContent = T.empezar;
decir(T.conectando);
try { ok.focus(); } catch (e) {}
var AC = window.AudioContext || window.webkitAudioContext;
if (AC) {
  try { ac = new AC({ sampleRate: 48000, latencyHint: 'interactive' }); } catch (e) { try { ac = new AC(); } catch (e2) { ac = null; } }
  if (ac && (ac.sampleRate !== 48000 || !window.DataView)) { try { ac.close(); } catch (e3) {} ac = null; }
  if (ac) { gan = ac.createGain(); gan.connect(ac.destination); }
}
setInterval(tic, 100);
arrancar();
})();
</script></body></html>
)HTML";

// The file page leaves buffering and sound to the video element. The source is built from the
// page's own path without trailing slashes, so /abc/ and /abc both give /abc/archivo. Key 13
// toggles pause, 37 goes back 10 seconds but not below 0 (from 4 s it lands on 0), 39 goes forward
// 10 and 38 asks for full screen. preventDefault runs just for these keys, so that the focused
// element does not act on them a second time; any other key returns before it.
constexpr const char* kPaginaArchivo = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><meta name="viewport" content="width=device-width,initial-scale=1">
<title>Vornelle TVvyr</title>
<style>{{ESTILO}}
body{overflow:hidden;background:#000}
#v{position:fixed;left:0;top:0;width:100%;height:100%;background:#000}
</style></head><body>
<video id="v" controls autoplay playsinline></video>
<script>
(function () {
var v = document.getElementById('v');
v.src = location.pathname.replace(/\/+$/, '') + '/archivo';
document.addEventListener('keydown', function (e) {
  if (e.repeat) return;
  var k = e.keyCode;
  if (k === 13) { if (v.paused) { var p = v.play(); if (p && p['catch']) p['catch'](function () {}); } else v.pause(); }
  else if (k === 37) v.currentTime = Math.max(0, v.currentTime - 10);
  else if (k === 39) v.currentTime = v.currentTime + 10;
  else if (k === 38) { var el = document.documentElement; try { (el.requestFullscreen || el.webkitRequestFullscreen || function () {}).call(el); } catch (x) {} }
  else return;
  if (e.preventDefault) e.preventDefault();
});
})();
</script></body></html>
)HTML";

// `s` is taken by value, so the constant page text is copied and the constant stays whole. A
// marker that is not found leaves the text as it was, with no error, so a misspelt one would reach
// the browser.
std::string cambiar(std::string s, std::string_view marca, std::string_view por) {
    const auto i = s.find(marca);
    // One replacement and no second search: inserted text that happened to contain the marker
    // would stay as it is.
    if (i != std::string::npos) s.replace(i, marca.size(), por);
    return s;
}

// The texts of the live page, in the viewer's language.
std::string textos_tv() {
    // The keys are the names the script reads as T.conectando and so on, so a rename must be made
    // on both sides. A key missing here would be undefined there, and decir would show an empty
    // message instead of failing. The texts are fixed when the page is built: a TV with the page
    // already open keeps its language until it loads the page again.
    Json t = Json::object();
    // Shown at load and whenever rehacer starts over. rehacer raises `gen` before anything else,
    // so answers still on their way are ignored, then stops both streams and drops the MediaSource
    // with its queue. It also sets `numero` back to null: arrancar calls rehacer when the number
    // differs from a known one, so keeping the old one would make the two call each other without
    // end. The learnt delays `obj`, `margen` and `colchon` are kept across the restart.
    t["conectando"] = idioma::traducir("Conectando con el PC…");
    // arrancar shows this and asks again each second while the PC is not ready, no starting
    // fragment is known, or the codec on offer is one this TV has given up. The last case follows
    // sinHevc, which reports si=0 for HEVC or AV1 and then waits here until /info names another
    // codec. The starting number is compared with null and undefined, not tested for truth,
    // because 0 can be a fragment number.
    t["esperando"] = idioma::traducir("Esperando la imagen del PC…");
    // For failures worth a retry. After 2 seconds arrancar runs again without clearing the player:
    // if the number is unchanged and the header is in, it sets `n` to the newest fragment and goes
    // on. Two answers do not come here: 204 repeats the same request, and 410 goes to alDia, which
    // takes the newest number at once. On the streamed path, bytes already received set `sucio`,
    // and siguiente then empties the queue and aborts the SourceBuffer, so that half a fragment is
    // not joined to the start of another.
    t["cortado"] = idioma::traducir("Se ha cortado. Volviendo a conectar…");
    // Used when the answer says `acabada` and brings no error text of its own, which would take
    // its place. The page keeps asking every 3 seconds, and a different `numero` leads to rehacer,
    // so a new broadcast appears without anyone touching the TV.
    t["acabada"] = idioma::traducir("El PC ha dejado de mandar la pantalla.");
    // listo shows this once more than 0.1 s of video is buffered and nobody has pressed yet. The
    // picture already plays by then, muted, because browsers refuse to start playback with sound
    // by themselves. Separate sound waits for the press too: oir needs `pcm`, `pulsado` and
    // `iniciado` together, and is called from both empezar and cabecera since either may come
    // last. In that stream each piece has a 12-byte header, the frame count and a 64-bit first
    // position, then 4 bytes a frame: 480 frames take 1932 bytes.
    t["pulsa"] = idioma::traducir("Pulsa OK en el mando para empezar");
    // The button's label, though a click anywhere or key 13 does the same. Unmuting, full screen
    // and resuming the AudioContext are done directly in empezar because browsers allow them in
    // answer to a user's action. If the context is not running 3 seconds later it is closed, and
    // when separate sound was in use rehacer goes back to the stream that carries sound with the
    // picture. After the first press key 13 sends /mando/pausa and the arrows 37 and 39 send menos
    // and mas; held keys are ignored, so one press sends one request.
    t["empezar"] = idioma::traducir("Empezar");
    // The last step for media errors of code 3 or above. HEVC or AV1 is given up first, through
    // sinHevc. Otherwise, if a picture had been seen, rehacer is tried up to three times;
    // `intentos` is not reset, so those three cover the page's whole life. After that `roto` stops
    // the player and just /info is asked, every 3 seconds. When its `numero` changes, `roto` is
    // cleared before rehacer is called, since arrancar returns at once while it is set.
    t["nopuede"] = idioma::traducir("Esta TV no puede con este vídeo. Baja la calidad en Kestrun, en TVvyr.");
    // Shown when /info answers 404. The page goes to / after 3 seconds with a plain setTimeout:
    // despues would not run its callback, because `roto` has just been set.
    t["cambiado"] = idioma::traducir("El código ha cambiado. Escribe el nuevo que sale en Kestrun, en TVvyr.");
    // Needs a 403 whose body is exactly "echada"; any other 403 is treated as a cut and retried.
    // No timer is left to ask again: `gen` goes up, the /info check is cleared and the button is
    // hidden, so this message stays until the page is loaded again.
    t["echada"] = idioma::traducir(
        "Se ha cortado esta pantalla desde Kestrun. Para verla otra vez, hay que cerrar Kestrun en el PC y volver a "
        "abrirlo.");
    // The dump is pasted in as a JavaScript object literal, which is why quotes inside a text
    // arrive escaped. The "</" step has to come after it: a backslash added earlier would itself
    // be escaped and show on screen. "<\/" is read back as "</", and moving on by 3 skips the
    // three characters just written.
    std::string s = t.dump();
    // The object goes inside a script element: "</" would end it.
    for (std::size_t i = 0; (i = s.find("</", i)) != std::string::npos; i += 3) s.replace(i, 2, "<\\/");
    return s;
}

}  // namespace

// The texts go in last, so no translated text is searched for a marker. Once loaded, the page
// steers its own delay in tic, ten times a second. With `obj` at 0.03 and sound not in the video,
// a low point of 0.20 s buffered is 0.17 over and plays at 1.25, and one of 0.10 s at 1.1; beyond
// 0.03 + 0.15 + 0.15 = 0.33 s it jumps forward, if the last jump is over 2 seconds old. With sound
// in the video the speed is left alone and just the jumps correct it.
std::string pagina_tv() { return cambiar(cambiar(kPaginaTv, "{{ESTILO}}", kEstilo), "{{T}}", textos_tv()); }

// This page shows no texts of its own, so it has no {{T}} marker and textos_tv is not needed.
std::string pagina_archivo() { return cambiar(kPaginaArchivo, "{{ESTILO}}", kEstilo); }

}  // namespace tvvyr::web
