import { createRoot } from "react-dom/client";
import { aplicarAjustes, leerAjustes } from "./ajustes";
import { instalarInformeFallos } from "./fallos";
import { cargarIdioma, ponerIdioma, resolverIdioma } from "./idioma";
import { esLinux, fijarSistema, nombreVista, sistemaDelShell } from "./plataforma";
import { dentroDeLaApp, invocar } from "./puente";
import { App, vistaEfectiva } from "./vistas/App";
import { pedirPrimeraLista } from "./vistas/primeraLista";

function seguirReposo(raiz: HTMLElement): void {
  // Animations rest while nobody looks at the window.
  const poner = () => raiz.classList.toggle("en-reposo", document.hidden || !document.hasFocus());
  window.addEventListener("focus", poner);
  window.addEventListener("blur", poner);
  document.addEventListener("visibilitychange", poner);
  poner();
}

async function arrancar(): Promise<void> {
  performance.mark("arranque");
  instalarInformeFallos();

  const raiz = document.documentElement;
  const ajustes = leerAjustes();
  aplicarAjustes(ajustes, raiz);

  const vista = vistaEfectiva(nombreVista());
  if (vista === "principal" && dentroDeLaApp()) {
    invocar("configuracion_interfaz", { ajustes }).catch(() => {});
  }
  if (vista === "principal") pedirPrimeraLista();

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

  createRoot(document.getElementById("root")!).render(<App vista={vista} />);
}

void arrancar();
