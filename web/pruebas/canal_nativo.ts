// The native side for the browser walks: test_app's token-checked loopback channel on a fixture
// machine (tests/app/canal_pruebas_test.cpp), started for one walk file and stopped by its POST /parar.
import { spawn, type ChildProcess } from "node:child_process";
import { createInterface } from "node:readline";

export interface Canal {
  url: string;
  token: string;
}

// `palabras`: the fixture machine's scenario (see the native side's preparar_maquina).
export async function arrancarNativo(
  programa: string,
  palabras: string[] = [],
): Promise<{ proceso: ChildProcess; canal: Canal }> {
  const proceso = spawn(programa, ["--gtest_filter=CanalPruebas.servir"], {
    env: { ...process.env, KESTRUN_CANAL_PRUEBAS: "1", KESTRUN_CANAL_ESCENARIO: palabras.join(" ") },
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
      }
    });
    proceso.on("exit", () => fallo(new Error("the native side ended before it was ready")));
  });
  return { proceso, canal };
}
