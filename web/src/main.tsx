import { createRoot } from "react-dom/client";
import { aplicarAjustes, leerAjustes } from "./ajustes";
import { instalarInformeFallos } from "./fallos";
import { cargarIdioma, ponerIdioma, resolverIdioma } from "./idioma";
import { esLinux, fijarSistema, nombreVista, sistemaDelShell, vistaEfectiva } from "./plataforma";
import { invocar } from "./puente";
import { App } from "./vistas/App";
import { esperarPrimeraLista } from "./vistas/primeraLista";

function seguirReposo(raiz: HTMLElement): void {
  // Animations rest while nobody looks at the window.
  const poner = () => raiz.classList.toggle("en-reposo", document.hidden || !document.hasFocus());
  window.addEventListener("focus", poner);
  window.addEventListener("blur", poner);
  document.addEventListener("visibilitychange", poner);
  poner();
}

// About what the first frame's render and paint take on a slow machine: waiting longer than that
// only keeps the brand on screen.
const ESPERA_PRIMERA_LISTA_MS = 250;

async function arrancar(): Promise<void> {
  performance.mark("arranque");
  instalarInformeFallos();

  const raiz = document.documentElement;
  const ajustes = leerAjustes();
  aplicarAjustes(ajustes, raiz);

  const vista = vistaEfectiva(nombreVista());

  seguirReposo(raiz);
  // The language table travels while the native side answers: neither waits for the other.
  const codigo = resolverIdioma(ajustes.idioma);
  const tabla = cargarIdioma(codigo).catch(() => false);
  // Which system this is and which areas it offers: known before anything renders, so no view
  // shows another system's pages first. The shell writes it into the page; asking is the fallback.
  fijarSistema(sistemaDelShell() ?? (await invocar("sistema_info").catch(() => null)));
  performance.mark("sistema");
  if (esLinux) raiz.classList.add("linux");
  document.addEventListener("dragstart", (ev) => {
    if (ev.target instanceof Element && ev.target.closest("img")) ev.preventDefault();
  });

  ponerIdioma(codigo, ajustes.idioma);
  await tabla;
  performance.mark("idioma");
  // A frame drawn without the library is drawn again once the list comes, and the list waits for
  // that first frame's paint: the first cards come sooner if the frame waits a moment for them.
  if (vista === "principal") await esperarPrimeraLista(ESPERA_PRIMERA_LISTA_MS);

  createRoot(document.getElementById("root")!).render(<App vista={vista} />);
}

void arrancar();
