// Copies text to the system clipboard. The engine takes a write only while the user's click is
// still being handled: one made after the page awaited the native side is refused. A text the
// native side is still making goes into the write as a promise, so the write starts inside the
// click and the text follows when it comes.
export function copiarTexto(texto: string | Promise<string>): Promise<void> {
  const portapapeles = typeof navigator !== "undefined" ? navigator.clipboard : undefined;
  if (!portapapeles) return Promise.reject(new Error("no clipboard"));
  if (typeof texto === "string") return portapapeles.writeText(texto);
  if (typeof ClipboardItem === "function" && typeof portapapeles.write === "function") {
    const contenido = texto.then((t) => new Blob([t], { type: "text/plain" }));
    return portapapeles.write([new ClipboardItem({ "text/plain": contenido })]);
  }
  return texto.then((t) => portapapeles.writeText(t));
}
