// Links inside TeamSpeak channel messages: [URL]…[/URL] and [URL=target]…[/URL].

export type Trozo = { texto: string } | { texto: string; enlace: string };

/** The message cut into plain text and links; only web addresses become clickable. */
export function trozosMensaje(mensaje: string): Trozo[] {
  const salida: Trozo[] = [];
  const patron = /\[url(?:=([^\]]*))?\]([\s\S]*?)\[\/url\]/gi;
  let desde = 0;
  for (const m of mensaje.matchAll(patron)) {
    if (m.index > desde) salida.push({ texto: mensaje.slice(desde, m.index) });
    const interior = m[2];
    const destino = (m[1] !== undefined ? m[1] : interior).trim();
    const visible = interior.length > 0 ? interior : destino;
    if (/^https?:\/\//i.test(destino)) salida.push({ texto: visible, enlace: destino });
    else salida.push({ texto: visible });
    desde = m.index + m[0].length;
  }
  if (desde < mensaje.length) salida.push({ texto: mensaje.slice(desde) });
  return salida;
}
