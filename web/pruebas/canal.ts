// Starts a native side of the browser walks: a test of the test_app program that serves the
// application object through the loopback channel (tests/apoyo/canal.hpp) and prints
// "CANAL <port> <token>" once ready.
import { spawn, type ChildProcess } from "node:child_process";
import { createInterface } from "node:readline";

export interface Canal {
  url: string;
  token: string;
}

export interface Nativo {
  proceso: ChildProcess;
  canal: Canal;
  pedir(ruta: string, cuerpo?: unknown): Promise<{ estado: number; cuerpo: unknown }>;
  /** Asks the side to stop and waits for it to end; throws unless it ended cleanly. */
  parar(): Promise<void>;
}

export async function arrancarNativo(programa: string, filtro: string, entorno: Record<string, string>): Promise<Nativo> {
  const proceso = spawn(programa, [`--gtest_filter=${filtro}`], {
    env: { ...process.env, ...entorno },
    stdio: ["ignore", "pipe", "inherit"],
  });
  const lineas = createInterface({ input: proceso.stdout! });
  const canal = await new Promise<Canal>((listo, fallo) => {
    const tope = setTimeout(() => fallo(new Error("the native side did not start")), 120_000);
    lineas.on("line", (l) => {
      const m = /^CANAL (\d+) ([0-9a-f]+)$/.exec(l);
      if (m) {
        clearTimeout(tope);
        listo({ url: `http://127.0.0.1:${m[1]}`, token: m[2] });
      } else {
        // The test program's own report (a failed check names itself there).
        process.stderr.write(`${l}\n`);
      }
    });
    proceso.on("exit", () => fallo(new Error("the native side ended before it was ready")));
  });
  const pedir = async (ruta: string, cuerpo?: unknown) => {
    const r = await fetch(canal.url + ruta, {
      method: cuerpo === undefined ? "GET" : "POST",
      headers: { "content-type": "application/json", "x-kestrun-token": canal.token },
      body: cuerpo === undefined ? undefined : JSON.stringify(cuerpo),
    });
    return { estado: r.status, cuerpo: (await r.json()) as unknown };
  };
  const parar = async () => {
    const fin = new Promise<void>((listo) => {
      if (proceso.exitCode !== null || proceso.signalCode !== null) return listo();
      proceso.on("exit", () => listo());
    });
    const tope = setTimeout(() => proceso.kill(), 30_000);
    if (proceso.exitCode === null && proceso.signalCode === null) await pedir("/parar", {}).catch(() => {});
    await fin;
    clearTimeout(tope);
    // A native side that failed its own checks, crashed or had to be killed fails the walk: its
    // answers may have been fine while it broke behind them.
    if (proceso.signalCode !== null) throw new Error(`the native side ended on ${proceso.signalCode}`);
    if (proceso.exitCode !== 0) throw new Error(`the native side ended with status ${proceso.exitCode}`);
  };
  return { proceso, canal, pedir, parar };
}
