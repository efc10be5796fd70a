// The page's entry. The document draws the brand by itself as the first frame; the styles have
// arrived when this runs, and the theme is set here. That frame needs nothing of this script, so
// the page's own script, the largest file of all, and its language table are asked for at once.
import "@fontsource-variable/plus-jakarta-sans";
import "@fontsource-variable/jetbrains-mono";
import "./estilos.css";
import { aplicarAjustes, leerAjustes } from "./ajustes";
import { nombreVista, vistaEfectiva } from "./plataforma";
import { dentroDeLaApp, invocar } from "./puente";
import { pedirPrimeraLista } from "./vistas/primeraLista";

const ajustes = leerAjustes();
aplicarAjustes(ajustes);
if (vistaEfectiva(nombreVista()) === "principal") {
  // The native side hears the interface settings first of all, then lists the library while the
  // page's script and language table load.
  if (dentroDeLaApp()) invocar("configuracion_interfaz", { ajustes }).catch(() => {});
  pedirPrimeraLista();
}

void import("./main");
// The language table is the next thing the script waits for: it travels beside the script.
void import("./idioma")
  .then((m) => m.cargarIdioma(m.resolverIdioma(ajustes.idioma)))
  .catch(() => {});
