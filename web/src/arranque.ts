// The page's entry. The document draws the brand by itself as the first frame; the styles have
// arrived when this runs, and the theme is set here. The page's own script, the largest file of
// all, is compiled and run after a frame, so the window does not stay empty while it loads.
import "@fontsource-variable/plus-jakarta-sans";
import "@fontsource-variable/jetbrains-mono";
import "./estilos.css";
import { aplicarAjustes, leerAjustes } from "./ajustes";

aplicarAjustes(leerAjustes());

let pedido = false;
const cargar = () => {
  if (pedido) return;
  pedido = true;
  void import("./main");
};
// A hidden page draws no frames: it loads at once. The timer covers a visible window whose frame
// never comes (one still being mapped).
if (document.hidden) cargar();
else {
  requestAnimationFrame(() => setTimeout(cargar, 0));
  setTimeout(cargar, 250);
}
