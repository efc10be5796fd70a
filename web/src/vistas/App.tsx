import { Fragment, Suspense, lazy, useEffect, useState, type ReactNode } from "react";
import { CLAVE_AJUSTES, aplicarAjustes, leerAjustes } from "../ajustes";
import { cargarIdioma, idiomaActual, ponerIdioma, resolverIdioma } from "../idioma";
import { VistaPrincipal } from "./VistaPrincipal";
import { VistaProvisional } from "./VistaProvisional";

// The chat windows' views stay out of the main window's first load.
const chats = () => import("./chats/VistasChat");
const BarraChats = lazy(() => chats().then((m) => ({ default: m.BarraChats })));
const FondoChats = lazy(() => chats().then((m) => ({ default: m.FondoChats })));
const VistaOpcionesChats = lazy(() => chats().then((m) => ({ default: m.VistaOpcionesChats })));
const VistaTeamSpeak = lazy(() => chats().then((m) => ({ default: m.VistaTeamSpeak })));
const VistaChatDirecto = lazy(() => import("./paginas/directo/ChatDirecto"));

/**
 * Secondary windows follow the language the main window chooses: they re-read the shared
 * settings when storage changes or the window gains focus, and draw the view anew.
 */
export function EnvolturaIdioma({ children }: { children: ReactNode }) {
  const [vuelta, setVuelta] = useState(0);
  useEffect(() => {
    let vivo = true;
    const revisar = async () => {
      const ajustes = leerAjustes();
      aplicarAjustes(ajustes);
      const codigo = resolverIdioma(ajustes.idioma);
      if (codigo === idiomaActual()) return;
      await cargarIdioma(codigo);
      if (!vivo) return;
      ponerIdioma(codigo, ajustes.idioma);
      setVuelta((v) => v + 1);
    };
    const alAlmacen = (ev: StorageEvent) => {
      if (ev.key === null || ev.key === CLAVE_AJUSTES) void revisar();
    };
    const alEnfocar = () => void revisar();
    window.addEventListener("storage", alAlmacen);
    window.addEventListener("focus", alEnfocar);
    return () => {
      vivo = false;
      window.removeEventListener("storage", alAlmacen);
      window.removeEventListener("focus", alEnfocar);
    };
  }, []);
  return <Fragment key={vuelta}>{children}</Fragment>;
}

export function App({ vista }: { vista: string }) {
  if (vista === "principal") return <VistaPrincipal />;
  let contenido: ReactNode;
  if (vista === "barra-chats") contenido = <BarraChats />;
  else if (vista === "fondo-chats") contenido = <FondoChats />;
  else if (vista === "teamspeak") contenido = <VistaTeamSpeak />;
  else if (vista === "opciones-chats") contenido = <VistaOpcionesChats />;
  else if (vista === "chat-directo") contenido = <VistaChatDirecto />;
  else contenido = <VistaProvisional nombre={vista} />;
  return (
    <EnvolturaIdioma>
      <Suspense fallback={null}>{contenido}</Suspense>
    </EnvolturaIdioma>
  );
}
