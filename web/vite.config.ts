import { defineConfig } from "vitest/config";
import type { Plugin } from "vite";
import react from "@vitejs/plugin-react";

// The stylesheets go to the end of the body. In the head they would hold the first frame, the
// brand the document draws by itself, until they arrive; the page's script waits for them
// wherever they stand, so it still runs with its styles in place.
function hojasAlFinal(): Plugin {
  return {
    name: "hojas-al-final",
    transformIndexHtml: {
      order: "post",
      handler(html) {
        const hojas: string[] = [];
        const resto = html.replace(/[ \t]*<link rel="stylesheet"[^>]*>\n?/g, (hoja) => {
          hojas.push(hoja.trim());
          return "";
        });
        return resto.replace("</body>", hojas.map((h) => `  ${h}\n`).join("") + "  </body>");
      },
    },
  };
}

// How many walk files against the native side run at once (KESTRUN_NATIVO_A_LA_VEZ, default one).
const nativoALaVez = Math.max(1, Number(process.env.KESTRUN_NATIVO_A_LA_VEZ) || 1);

// How long a walk's poll waits for what it expects. A poll stands for a user looking at the page
// until something shows: what shows waits on a browser and a native side that share the cores with
// every other test program of a full pass, where a second (the default) is often not enough. A
// failing poll only takes this long to say so.
const POLL_PASEOS = 20_000;

export default defineConfig({
  plugins: [react(), hojasAlFinal()],
  // Served from the executable's asset table at the page's root.
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    sourcemap: false,
    // Every asset is a file of its own: the native side serves files by path
    // under a strict content-security policy, so nothing may become a data: URL.
    assetsInlineLimit: 0,
    // The engine fetches a preloaded module again when it is imported, and the preload helper holds
    // the import until every preload has loaded: the start's two imports (the page's script and its
    // language table) go out at once without it. A dynamic import's styles still load with it.
    modulePreload: false,
  },
  test: {
    projects: [
      {
        extends: true,
        test: {
          name: "unidad",
          environment: "jsdom",
          include: ["src/**/*.test.{ts,tsx}"],
          setupFiles: ["src/entornoUnidad.ts"],
          // Several test programs share the cores during a full pass: a test that takes 6 s there is
          // slow, not wrong.
          testTimeout: 120_000,
        },
      },
      {
        extends: true,
        test: {
          name: "navegador",
          environment: "node",
          include: ["pruebas/**/*.e2e.ts"],
          exclude: ["pruebas/nativo.e2e.ts", "pruebas/biblioteca.e2e.ts", "pruebas/savevyr_panel.e2e.ts", "pruebas/diskvyr.e2e.ts",
            "pruebas/extras_biblioteca.e2e.ts", "pruebas/benchlab.e2e.ts", "pruebas/estres.e2e.ts", "pruebas/estres_sensores.e2e.ts",
            "pruebas/estres_servicios.e2e.ts", "pruebas/savevyr_emulados.e2e.ts", "pruebas/emuvyr.e2e.ts",
            "pruebas/emuvyr_estados.e2e.ts", "pruebas/emuvyr_desaparecidos.e2e.ts", "pruebas/bench_vulkan.e2e.ts", "pruebas/emuvyr_comunidad.e2e.ts",
            "pruebas/bench_comunidad.e2e.ts", "pruebas/benchvyr.e2e.ts", "pruebas/socialvyr.e2e.ts", "pruebas/remotevyr.e2e.ts",
            "pruebas/tv_web.e2e.ts", "pruebas/movil_pagina.e2e.ts", "pruebas/fixvyr.e2e.ts", "pruebas/tv_reproductor.e2e.ts",
            "pruebas/tv_pantalla.e2e.ts",
            "pruebas/aimvyr.e2e.ts", "pruebas/shopvyr.e2e.ts", "pruebas/tvvyr.e2e.ts", "pruebas/lootvyr.e2e.ts",
            "pruebas/contribuir.e2e.ts"],
          testTimeout: 300_000,
          hookTimeout: 300_000,
          expect: { poll: { timeout: POLL_PASEOS } },
          fileParallelism: false,
        },
      },
      {
        // The same walks against the real native side (KESTRUN_TEST_APP names test_app): only the
        // files listed here, each made to run on both back ends.
        extends: true,
        test: {
          name: "nativo",
          environment: "node",
          include: [
            "pruebas/nativo.e2e.ts",
            "pruebas/tv_web.e2e.ts",
            "pruebas/tv_reproductor.e2e.ts",
            "pruebas/tv_pantalla.e2e.ts",
            "pruebas/pagina.e2e.ts",
            "pruebas/principal.e2e.ts",
            "pruebas/savevyr.e2e.ts",
            "pruebas/biblioteca.e2e.ts",
            "pruebas/savevyr_panel.e2e.ts",
            "pruebas/requisitos.e2e.ts",
            "pruebas/graficos.e2e.ts",
            "pruebas/perfil_juego.e2e.ts",
            "pruebas/nube.e2e.ts",
            "pruebas/replayvyr.e2e.ts",
            "pruebas/estadisticas.e2e.ts",
            "pruebas/diskvyr.e2e.ts",
            "pruebas/extras_biblioteca.e2e.ts",
            "pruebas/tu_pc.e2e.ts",
            "pruebas/sensores.e2e.ts",
            "pruebas/benchlab.e2e.ts",
            "pruebas/estres.e2e.ts",
            "pruebas/estres_sensores.e2e.ts",
            "pruebas/estres_servicios.e2e.ts",
            "pruebas/savevyr_emulados.e2e.ts",
            "pruebas/emuvyr.e2e.ts",
            "pruebas/emuvyr_estados.e2e.ts",
            "pruebas/emuvyr_desaparecidos.e2e.ts",
            "pruebas/bench_vulkan.e2e.ts",
            "pruebas/emuvyr_comunidad.e2e.ts",
            "pruebas/bench_comunidad.e2e.ts",
            "pruebas/benchvyr.e2e.ts",
            "pruebas/directo.e2e.ts",
            "pruebas/personajes.e2e.ts",
            "pruebas/socialvyr.e2e.ts",
            "pruebas/remotevyr.e2e.ts",
            "pruebas/movil_pagina.e2e.ts",
            "pruebas/fixvyr.e2e.ts",
            "pruebas/aimvyr.e2e.ts",
            "pruebas/shopvyr.e2e.ts",
            "pruebas/tvvyr.e2e.ts",
            "pruebas/lootvyr.e2e.ts",
            "pruebas/contribuir.e2e.ts",
          ],
          env: { KESTRUN_FONDO: "nativo" },
          testTimeout: 600_000,
          hookTimeout: 600_000,
          expect: { poll: { timeout: POLL_PASEOS } },
          // Each file starts its own native side on its own fixture machine, so files can run side
          // by side; how many is the caller's choice (scripts/pruebas.sh, by the cores it has).
          fileParallelism: nativoALaVez > 1,
          maxWorkers: nativoALaVez,
        },
      },
      {
        // Benchmarks of the page against the real native side: run by hand (perf/), never a gate.
        extends: true,
        test: {
          name: "rendimiento",
          environment: "node",
          include: ["perf/**/*.perf.ts"],
          fileParallelism: false,
        },
      },
    ],
  },
});
