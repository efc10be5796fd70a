// What a user does in an evening with the application, step after step in its pages, played by the
// window test's drive (src/app/gtk/guion_ventana.hpp) in the real program. The test puts `velada`
// before this text: the fixture machine's names, paths and loopback addresses.
//
// Each step waits for what the user would see before the next one: a page's own answer, never a
// fixed time. A step's result is what the test checks once the program has ended by itself.

const pausa = () => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));

// The page's events, as the page hears them.
if (!window.__eventosVelada) {
  window.__eventosVelada = [];
  const previo = window.__kestrunEvento;
  window.__kestrunEvento = (n, c) => {
    window.__eventosVelada.push([n, c]);
    if (typeof previo === 'function') previo(n, c);
  };
}
const marca = () => window.__eventosVelada.length;
const evento = (k, nombre, f, desde, ms = 120000) =>
  k.hasta(() => window.__eventosVelada.slice(desde).find(([n, c]) => n === nombre && f(c)), ms, 'el evento ' + nombre);

// A dialog's own button.
const enDialogo = (k, texto, ms) => k.clic('.dialogo button', texto, ms);
const cerrarDialogos = async () => {
  document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));
  await pausa();
};
// The live tab of the recorder, past its notice the first time.
const alDirecto = async (k) => {
  await k.ir('replay');
  await k.clic('[data-pestana="directos"]');
  const aviso = await k.hasta(() => k.el('.dialogo button', 'Got it'), 5000).catch(() => null);
  if (aviso) aviso.click();
  await k.hasta(() => document.querySelector('[data-pagina=directo]'), 30000, 'the live page');
};
const fase = () => {
  const f = document.querySelector('[data-destino="otro"] .directo-fase');
  return f ? f.innerText : '';
};

const parteDelLab = async (k, conjunto) => {
  await k.ir('bench');
  const antes = (await k.invocar('benchlab_historial')).length;
  await k.clic(`[data-conjunto=${conjunto}]`);
  return await k.hasta(async () => {
    if (document.querySelector(`[data-conjunto=${conjunto}][disabled]`)) return null;
    const ahora = (await k.invocar('benchlab_historial')).length;
    const mensaje = document.querySelector('[data-prueba=mensaje-lab]');
    return ahora > antes || mensaje ? {resultados: ahora, mensaje: mensaje ? mensaje.innerText : null} : null;
  }, 600000, 'the lab part ' + conjunto);
};

window.__pasos = [
  {nombre: 'paginas', hacer: async (k) => {
    const vistas = {};
    for (const clave of ['biblioteca', 'recientes', 'mias', 'savevyr', 'loot', 'shop', 'social', 'fix', 'replay',
                         'bench', 'aim', 'disk', 'emu', 'chat', 'hud', 'estadisticas']) {
      vistas[clave] = await k.ir(clave);
      await cerrarDialogos();
    }
    // The entries that open a dialog or a mode over the page rather than a page.
    for (const clave of ['playvyr', 'caja', 'potato', 'opciones']) {
      await k.clic(clave === 'opciones' ? '.barra-lateral [data-tour="opciones"] button'
                                        : `.barra-lateral [data-tour="${clave}"] .entrada-menu-boton`);
      vistas[clave] = await k.hasta(() => document.querySelector('.dialogo, .con-modo-mando'), 30000, clave)
        .then(e => e.classList.contains('con-modo-mando') ? 'modo mando' : e.innerText.split('\n').filter(Boolean)[1]);
      await cerrarDialogos();
      await k.hasta(() => !document.querySelector('.dialogo, .con-modo-mando'), 10000, 'closing ' + clave);
    }
    return vistas;
  }},

  // The application closes its window while a game runs, to free its memory, and makes it anew
  // once the game has closed by itself after its seconds, as a player quits: this step then ends
  // with the new window.
  {nombre: 'juego', hacer: async (k) => {
    await k.ir('biblioteca');
    const desde = marca();
    await k.clic(`main button[title="${velada.juego}"]`);
    const abierto = await evento(k, 'jugando', c => (c.en_marcha || []).length > 0, desde);
    const cerrado = await evento(k, 'jugando', c => (c.en_marcha || []).length === 0, desde);
    return {abierto: abierto[1].en_marcha, cerrado: cerrado[1].en_marcha};
  }},

  {nombre: 'partida', hacer: async (k) => {
    await k.ir('savevyr');
    const fila = `.savevyr-fila[data-juego="${velada.id_juego}"]`;
    await k.clic(`${fila} [data-accion=respaldar]`);
    await k.hasta(() => !k.el(fila, 'No backup'), 60000, 'the backup');
    await k.clic(fila);
    await k.clic('.dialogo [data-accion=restaurar]');
    await k.clic('[data-accion=confirmar-restaurar]');
    const hecho = await k.hasta(() => [...document.querySelectorAll('.aviso')].map(a => a.innerText).find(t => t.includes('restored')),
                                60000, 'the restore');
    await cerrarDialogos();
    return hecho.trim();
  }},

  // The Live tab open first, then "Record" in the "Record manually" card beside it.
  {nombre: 'grabacion', hacer: async (k) => {
    await alDirecto(k);
    await k.clic('[data-accion=grabar]');
    await k.hasta(() => document.querySelector('[data-accion=parar]'), 60000, 'the recording');
    const grabando = await k.hasta(async () => {
      const e = await k.invocar('replay_estado');
      return e.ultimo_clip === null && e.grabacion && e.grabacion.segundos >= 2 ? e.grabacion : null;
    }, 60000, 'two seconds recorded').catch(() => null);
    await k.clic('[data-accion=parar]');
    await k.hasta(() => document.querySelector('[data-accion=grabar]'), 60000, 'the recording to stop');
    const e = await k.hasta(async () => { const e = await k.invocar('replay_estado'); return e.ultimo_clip ? e : null; }, 60000, 'the file');
    return {clip: e.ultimo_clip, grabando: !!grabando};
  }},

  {nombre: 'directo_servidor', hacer: async (k) => {
    await alDirecto(k);
    await k.clic('[data-pestana-directo="ajustes"]');
    await k.clic('[data-sub-directo="conexiones"]');
    await k.clic('[data-elegir-plataforma="otro"]');
    await k.escribir('[data-campo="servidor"]', velada.rtmp);
    await k.escribir('[data-campo="clave"]', 'velada');
    await k.clic('main button', 'Save');
    await k.clic('[data-pestana-directo="directo"]');
    const sw = await k.hasta(() => document.querySelector('[data-plataforma="otro"] [role="switch"]'), 30000, 'the switch');
    if (sw.getAttribute('aria-checked') !== 'true') sw.click();
    return await k.hasta(() => { const e = document.querySelector('[data-empezar]'); return e && /Other server/.test(e.innerText) ? e.innerText : null; },
                         30000, 'the start button');
  }},

  {nombre: 'directo_empezar', hacer: async (k) => {
    await k.clic('[data-empezar]');
    await k.hasta(() => /^Live on/.test(fase()), 120000, 'the stream on air');
    // The preview of what the viewers see.
    const previa = await k.hasta(() => document.querySelector('img[data-previa]'), 60000, 'the preview');
    return {fase: fase(), previa: previa.src.slice(0, 23)};
  }},
  {nombre: 'minimizar', nativo: 'minimizar'},
  {nombre: 'restaurar', nativo: 'restaurar'},
  {nombre: 'imagen', nativo: 'dialogo', ruta: velada.imagen},
  {nombre: 'directo_escena', hacer: async (k) => {
    await k.clic('[data-anadir-tipo=imagen]');
    await k.clic('[data-editor-escenas] button', 'Choose a picture (PNG or JPG)');
    await k.hasta(() => k.el('[data-editor-escenas] button', 'Choose another picture'), 60000, 'the picture');
    // Edited after the picker: a text on top, the scene's layout changed while on air.
    await k.clic('[data-anadir-tipo=texto]');
    await k.clic('[data-colocar=abajo-derecha]');
    // The chat window over the screen, on and off again.
    const chat = () => [...document.querySelectorAll('[data-editor-escenas] [role=switch]')]
      .find(s => s.closest('label, div') && s.closest('label, div').innerText.includes('On your screen'));
    const sw = await k.hasta(chat, 10000, 'the on-screen chat switch').catch(() => null);
    if (sw) {
      sw.click();
      await k.hasta(() => sw.getAttribute('aria-checked') === 'true', 10000, 'the chat on');
      sw.click();
    }
    await k.hasta(() => /^Live on/.test(fase()), 30000, 'still on air');
    return {fase: fase(), chat: !!sw};
  }},
  {nombre: 'directo_parar', hacer: async (k) => {
    // On air until the server has had a second or so of it: the steps above take less in the
    // optimised program, and a stream stopped before its first pictures leaves the server nothing.
    await k.hasta(async () => {
      return ((await k.invocar('replay_directo_estado')).destinos || []).some(d => d.enviadas >= 60);
    }, 60000, 'the stream to carry pictures');
    await k.clic('[data-parar]');
    const resumen = await k.hasta(() => document.querySelector('[data-resumen]'), 120000, 'the summary');
    const texto = resumen.innerText;
    await k.clic('[data-resumen] button', 'Close');
    return texto.split('\n').filter(Boolean).slice(0, 2);
  }},
  {nombre: 'mirar', hacer: async (k) => {
    await k.clic('[data-probar]');
    await k.hasta(() => document.querySelector('img[data-previa]'), 60000, 'the preview');
    await k.clic('main button', 'Stop watching');
    await k.hasta(() => document.querySelector('[data-probar]'), 30000, 'watching to stop');
    return true;
  }},

  // A lab part: it ends with a new result, or with the page's word on why it did not.
  {nombre: 'lab_procesador', hacer: (k) => parteDelLab(k, 'cpu')},
  {nombre: 'lab_grafica', hacer: (k) => parteDelLab(k, 'gpu')},
  // The lab hands the screen over to its runs and makes the main window anew after each: the
  // steps above end with the new window, and the runs are counted here.
  {nombre: 'lab_historial', hacer: async (k) => (await k.invocar('benchlab_historial')).length},
  {nombre: 'estres', hacer: async (k) => {
    await k.ir('bench');
    await k.clic('main button', 'Stress test');
    // The processor alone: the memory part takes most of the free memory, the machine's too.
    for (const [parte, si] of [['cpu', true], ['ram', false], ['gpu', false], ['potencia', false]]) {
      const chip = await k.hasta(() => document.querySelector(`main [data-parte=${parte}]`), 10000, parte);
      if ((chip.getAttribute('aria-pressed') === 'true') !== si) chip.click();
      await k.hasta(() => (document.querySelector(`main [data-parte=${parte}]`).getAttribute('aria-pressed') === 'true') === si,
                    10000, parte);
    }
    // The shortest run the page offers; the user stops it early anyway, once it is under way.
    const minutos = k.el('main input[type=number]');
    if (minutos) await k.escribir('main input[type=number]', '1');
    const desde = marca();
    await k.clic('main .bench-empezar');
    const mensaje = () => (document.querySelector('[data-prueba=mensaje-estres]') || {}).innerText || null;
    // Stopped once the run reports two seconds of load; a message instead is the run's refusal.
    const marcha = await k.hasta(() => {
      if (!document.querySelector('main .bench-parar') && mensaje()) return {rechazo: mensaje()};
      if (window.__eventosVelada.slice(desde).find(([n, c]) => n === 'estres_estado' && c.seg >= 2)) return true;
      // The page's own progress bar, for a page made after the events were first heard.
      const barra = document.querySelector('[data-prueba=estres-en-marcha] .bench-barra-relleno');
      return barra && document.querySelector('main .bench-parar') && parseFloat(barra.style.width) >= 2;
    }, 180000, 'the stress test under way');
    if (marcha.rechazo) throw new Error('the stress test did not start: ' + marcha.rechazo);
    await k.clic('main .bench-parar');
    await k.hasta(() => document.querySelector('main .bench-empezar:not([disabled])'), 180000, 'the stress test to end');
    return {parada: true, mensaje: mensaje()};
  }},

  {nombre: 'carpeta_emulados', nativo: 'dialogo', ruta: velada.emulados},
  {nombre: 'emuvyr', hacer: async (k) => {
    await k.ir('emu');
    await enDialogo(k, 'Got it');
    await k.clic('main button', 'Add games folder');
    const juego = await k.hasta(() => k.el('.emu-juego', 'Mario'), 60000, 'the NES game');
    [...juego.querySelectorAll('button')].find(b => b.innerText.trim() === 'States').click();
    const estados = await k.hasta(() => document.querySelector('.emu-estados [data-auto]'), 60000, 'the states');
    const texto = estados.innerText;
    await cerrarDialogos();
    return {juegos: [...document.querySelectorAll('.emu-juego')].length, estados: texto.split('\n')[0]};
  }},
  {nombre: 'rueda', nativo: 'rueda'},

  {nombre: 'kick_pedir', hacer: async (k) => {
    await alDirecto(k);
    await k.clic('[data-pestana-directo="ajustes"]');
    await k.clic('[data-sub-directo="conexiones"]');
    await k.clic('[data-elegir-plataforma="kick"]');
    await k.clic('[data-login="kick"] button', 'Sign in with Kick');
    const tarjeta = await k.hasta(() => k.el('[data-login="kick"]', 'Accept in the browser'), 60000, 'the browser');
    return tarjeta.innerText.match(/Accept in the browser[^\n.]*/)[0];
  }},
  // Meanwhile the user accepts in the browser the program opened (the test does it).
  {nombre: 'kick_navegador', nativo: 'esperar', ruta: velada.kick_aceptado},
  {nombre: 'kick_hecho', hacer: async (k) => {
    const hecho = await k.hasta(() => k.el('[data-login="kick"]', 'Signed in to Kick as'), 120000, 'the sign-in');
    return hecho.innerText.match(/Signed in to Kick as [^\s.]+/)[0];
  }},

  {nombre: 'editor', hacer: async (k) => {
    await k.ir('replay');
    await k.clic('[data-pestana=clips]');
    await k.clic('main button', 'Desktop 20');
    await k.clic('[data-accion=exportar]');
    const guardado = await k.hasta(() => { const t = document.querySelector('main').innerText.match(/Saved: ([^\n]+?\.(mkv|mp4))/); return t && t[1]; },
                                   300000, 'the export');
    return guardado;
  }},

  // The user closes the window: with the tray off, that ends the application.
  {nombre: 'salir', hacer: async (k) => {
    const cerrar = await k.hasta(() => document.querySelector('button.boton-ventana[title="Close"]'), 10000, 'the close button');
    setTimeout(() => cerrar.click(), 0);
    return true;
  }},
];
