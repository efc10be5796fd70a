// Calls that must not type-check: each line marked "no compila" is one mistake the command
// declarations catch at build time. Checked by src/formas.test.ts; outside the tsconfig on purpose.
import { escuchar, invocar } from "../../src/puente";

export async function llamadas(): Promise<void> {
  await invocar("abrir_chat", { servicio: "discord" }); // no compila: misspelt command
  await invocar("abrir_chats", { servicio: 7 }); // no compila: wrong argument type
  await invocar("abrir_web", {}); // no compila: required argument missing
  await invocar("abrir_web"); // no compila: arguments left out although one is required
  await invocar("lanzar_juego", { id: "steam:730", prisa: true }); // no compila: undeclared argument
  await invocar("general_cambiar", { bandeja: true, con_windows: true }); // no compila: the key is conWindows on the wire
  const v: number = await invocar("version_app"); // no compila: the answer is a text
  void v;
  await escuchar("jugando", (j) => j.en_marcha.toFixed()); // no compila: en_marcha is a list
  await escuchar("informe_partida", (p) => p.segundos.toUpperCase()); // no compila: segundos is a number
  await escuchar("fps", (f) => f.midiendo.toFixed()); // no compila: midiendo is a flag
  const estados = await invocar("estados_actualizacion");
  const pct: string | undefined = estados["steam:730"]?.[1]; // no compila: the percentage is a number or null
  void pct;
  // Right calls, which must type-check:
  await invocar("abrir_chats", { servicio: null });
  await invocar("abrir_chats", {});
  await invocar("abrir_chats");
  await invocar("caja_dia_guardar", { dia: { cualquiera: 1 } });
  const [estado, , , quedan] = (await invocar("estados_actualizacion"))["steam:730"] ?? ["", null, null, null];
  void estado.toUpperCase(), quedan?.toFixed();
  const juegos = await invocar("listar_juegos");
  juegos.map((j) => j.nombre.toUpperCase());
  await escuchar("informe_partida", (p) => p.texto.toUpperCase() + p.segundos.toFixed());
  await escuchar("fps", (f) => f.guardado === true && f.midiendo);
}
