// The docked chat as seen from the main window: its panel closes when its page is left, its native
// windows hide while something of the page must show over them, and opening or disconnecting it.
import { useCallback, useEffect, useRef, type MutableRefObject } from "react";
import { ROJO, type Aviso } from "../../avisos";
import { invocar, textoDeError } from "../../puente";

export function usarChatVentana({
  chat,
  pantalla,
  pantallaRef,
  tapado,
  irA,
  avisar,
}: {
  chat: { acoplado: boolean; abierto: boolean };
  pantalla: string;
  pantallaRef: MutableRefObject<string>;
  // Something of the page shows over the chat's page (a dialog, a notice, the welcome).
  tapado: boolean;
  irA: (pagina: string) => void;
  avisar: (a: Aviso | null) => void;
}) {
  const chatRef = useRef(chat);
  chatRef.current = chat;

  // The panel closes when its page is left, not when it opens while another page shows (at
  // start-up, or from the tray).
  const pantallaAnterior = useRef(pantalla);
  useEffect(() => {
    const dejada = pantallaAnterior.current === "chat" && pantalla !== "chat";
    pantallaAnterior.current = pantalla;
    if (dejada && chat.acoplado && chat.abierto) void invocar("chat_cerrar_panel").catch(() => {});
  }, [chat.acoplado, chat.abierto, pantalla]);

  const tapadoEnviado = useRef<boolean | null>(null);
  useEffect(() => {
    if (!chat.acoplado) {
      tapadoEnviado.current = null;
      return;
    }
    if (tapadoEnviado.current === tapado) return;
    tapadoEnviado.current = tapado;
    void invocar("chat_tapar", { tapado }).catch(() => {});
  }, [chat.acoplado, tapado]);

  const abrirChat = useCallback(
    (servicio?: string) => {
      if (chatRef.current.acoplado) irA("chat");
      invocar("abrir_chats", { servicio: servicio ?? null }).catch((e) => avisar({ texto: textoDeError(e), color: ROJO }));
    },
    [avisar, irA],
  );

  const desconectarChat = useCallback(async () => {
    await invocar("chat_desconectar_todo").catch((e) => avisar({ texto: textoDeError(e), color: ROJO }));
    if (pantallaRef.current === "chat" && chatRef.current.acoplado) {
      void invocar("abrir_chats", { servicio: null, conectar: false }).catch(() => {});
    }
  }, [avisar, pantallaRef]);

  return { abrirChat, desconectarChat };
}
