// A run of the aim trainer as a player makes it, played by the window test's drive: the test
// clicks Start and presses Escape with real input (the room locks the pointer only for a real
// click), and between steps reads the window and the screen from outside.

const pausa = () => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
const cerrarDialogos = async (k) => {
  for (let i = 0; i < 5 && document.querySelector('.dialogo'); i++) {
    document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}));
    await pausa();
  }
};
const centro = (e) => {
  const r = e.getBoundingClientRect();
  return {x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2)};
};
const estado = () => (document.querySelector('.aim-sala') || {dataset: {}}).dataset.estado;

window.__pasos = [
  {nombre: 'sala', hacer: async (k) => {
    await cerrarDialogos(k);
    if (sala.maximizada) {
      await k.clic('.boton-ventana', '□');
      await k.hasta(() => document.documentElement.classList.contains('maximizada'), 30000, 'the maximised window');
    }
    await k.ir('aim');
    const boton = await k.hasta(() => k.el('[data-accion="empezar"]'), 60000, 'the Start button');
    boton.scrollIntoView({block: 'center'});
    await pausa();
    return centro(boton);
  }},
  {nombre: 'empezada', nativo: 'esperar', ruta: sala.empezada},
  {nombre: 'jugando', hacer: async (k) => {
    // Past the countdown: a run ended in it has nothing to show and leaves at once.
    await k.hasta(() => estado() === 'jugando', 60000, 'the run to start');
    return estado();
  }},
  {nombre: 'pausada', nativo: 'esperar', ruta: sala.pausada},
  {nombre: 'salir', hacer: async (k) => {
    await k.clic('[data-accion="terminar"]', undefined, 60000);
    await k.clic('[data-accion="salir"]', undefined, 60000);
    await k.hasta(() => estado() === 'quieto' && !document.querySelector('[data-accion="salir"]'), 60000, 'the room at rest');
    await pausa();
    return estado();
  }},
  {nombre: 'devuelta', nativo: 'esperar', ruta: sala.devuelta},
  ...sala.paginas.flatMap((clave, i) => [
    {nombre: 'ir:' + clave, hacer: async (k) => k.ir(clave)},
    {nombre: 'visto:' + clave, nativo: 'esperar', ruta: sala.vistas + '/' + i},
  ]),
];
