// Pure rules of the shell's pages: notices, release notes, chat links, menus and messages.
import { describe, expect, it } from "vitest";
import { duracionAviso, ponerAviso, type Aviso } from "./avisos";
import { trozosMensaje } from "./enlacesChat";
import { paginaEfectiva, vyrsDePlataforma, vyrsOrdenados } from "./menu";
import { esLinux, esWindows, fijarSistema, ofrece } from "./plataforma";
import { notasVisibles, versionComparable } from "./notas";
import { cambiarExtraPlus, moverTienda, ocultosConVyrs, textoEnvio } from "./vistas/Opciones";
import { avisoDeCopia, avisoNovedades, colorRemoto, textoDatosDanados } from "./vistas/mensajesPrincipal";
import { pasosTour } from "./vistas/pasosTour";

const a = (texto: string): Aviso => ({ texto, color: "#fff" });

describe("notice queue", () => {
  it("keeps one notice per text, in place", () => {
    const cola = ponerAviso(ponerAviso([a("uno"), a("dos")], a("uno")), { texto: "uno", color: "#f00" });
    expect(cola.map((x) => [x.texto, x.color])).toEqual([["uno", "#f00"], ["dos", "#fff"]]);
  });
  it("drops the oldest past four, and none removes the first", () => {
    let cola: Aviso[] = [];
    for (const t of ["1", "2", "3", "4", "5"]) cola = ponerAviso(cola, a(t));
    expect(cola.map((x) => x.texto)).toEqual(["2", "3", "4", "5"]);
    expect(ponerAviso(cola, null).map((x) => x.texto)).toEqual(["3", "4", "5"]);
  });
  it("stays longer with an action", () => {
    expect(duracionAviso(a("x"))).toBe(3500);
    expect(duracionAviso({ ...a("x"), accion: { texto: "y", al: () => {} } })).toBe(9000);
  });
});

describe("release notes", () => {
  it.each([
    ["26.11.3", [26, 11, 3, Infinity]],
    ["26.11.3-beta.8", [26, 11, 3, 8]],
    ["26.11.2.beta8", [26, 11, 3, 8]],
    ["26.11.0.beta2", [26, 11, 0, 2]],
    ["26.11.beta4", [26, 11, 0, 4]],
    ["mañana", null],
  ])("%s compares as %j", (v, esperado) => {
    expect(versionComparable(v)).toEqual(esperado);
  });

  it("show only the sections newer than the running version", () => {
    const notas = "## 26.12.0\nNuevo.\n## 26.11.3\nActual.\n## 26.11.2\nVieja.";
    expect(notasVisibles(notas, "26.11.3")).toEqual([{ version: "26.12.0", texto: "Nuevo." }]);
  });
  it("keep sections whose version cannot be compared and skip empty ones", () => {
    expect(notasVisibles("## Pronto\nAlgo\n## 27.1.0\n", "26.11.3")).toEqual([{ version: "Pronto", texto: "Algo" }]);
    expect(notasVisibles("Sin secciones", "x")).toEqual([{ version: null, texto: "Sin secciones" }]);
    expect(notasVisibles("", "x")).toEqual([]);
  });
});

describe("TeamSpeak links", () => {
  it.each([
    ["mira [URL]https://a.b/c[/URL]!", [{ texto: "mira " }, { texto: "https://a.b/c", enlace: "https://a.b/c" }, { texto: "!" }]],
    ["[url=HTTP://x.y] la web [/url]", [{ texto: " la web ", enlace: "HTTP://x.y" }]],
    ["[URL=ts3file://srv/f]el mapa[/URL]", [{ texto: "el mapa" }]],
    ["[URL=https://x.y][/URL]", [{ texto: "https://x.y", enlace: "https://x.y" }]],
    ["javascript [URL]javascript:alert(1)[/URL]", [{ texto: "javascript " }, { texto: "javascript:alert(1)" }]],
  ])("%s", (mensaje, esperado) => {
    expect(trozosMensaje(mensaje)).toEqual(esperado);
  });
});

describe("pages and feature entries this build offers", () => {
  // What the native side offers on Linux (sistema_info); the rule itself is the native side's.
  const LINUX = ["savevyr", "loot", "shop", "social", "fix", "replay", "bench", "aim", "disk", "proton", "playvyr"];
  const claves = (areas: readonly string[] | null) => vyrsDePlataforma(areas).map((v) => v.clave);
  it("show exactly the offered entries, in built-in order", () => {
    expect(claves(LINUX)).toEqual(LINUX);
    expect(claves(["tv", "savevyr"])).toEqual(["savevyr", "tv"]);
  });
  it("treat a page the build does not offer as the library, and keep the pages every build has", () => {
    expect(paginaEfectiva("tv", LINUX)).toBe("biblioteca");
    expect(paginaEfectiva("proton", LINUX)).toBe("proton");
    expect(paginaEfectiva("hud", LINUX)).toBe("hud");
    expect(paginaEfectiva("nada", null)).toBe("biblioteca");
  });
  it("take the system and the offer from the native answer, whatever the user agent says", () => {
    try {
      fijarSistema({ sistema: "linux", areas: LINUX });
      expect([esWindows, esLinux]).toEqual([false, true]);
      expect(ofrece("proton")).toBe(true);
      expect(ofrece("tv")).toBe(false);
      expect(ofrece("hud")).toBe(true);
      fijarSistema({ sistema: "windows", areas: ["tv"] });
      expect([esWindows, esLinux]).toEqual([true, false]);
      expect(vyrsDePlataforma().map((v) => v.clave)).toEqual(["tv"]);
    } finally {
      fijarSistema(null);
    }
    expect(ofrece("tv")).toBe(true);
  });
  it("order features by the saved order, others after", () => {
    expect(vyrsOrdenados(["bench", "tv", "savevyr"], LINUX).map((v) => v.clave).slice(0, 3)).toEqual(["bench", "savevyr", "loot"]);
  });
});

describe("Options rules", () => {
  it("turning hours off in POTATO MODE+ takes the copies with it", () => {
    expect(cambiarExtraPlus(["horas", "copias", "hud"], "horas", false)).toEqual(["hud"]);
    expect(cambiarExtraPlus(["hud"], "copias", true)).toEqual(["hud", "copias"]);
  });
  it("hiding every feature keeps the other hidden sidebar entries", () => {
    const vyrs = ["savevyr", "loot"];
    expect(ocultosConVyrs(["chat", "loot"], vyrs, vyrs)).toEqual(["chat", "savevyr", "loot"]);
  });
  it("moving a store saves the whole order, stores without games after", () => {
    expect(moverTienda(["steam", "epic", "gog"], ["steam", "epic", "gog", "xbox"], 1, 1)).toEqual(["steam", "gog", "epic", "xbox"]);
  });
  it("words the outcome of sending data now", () => {
    expect(textoEnvio("nada nuevo", null)).toBe("nada nuevo que enviar");
    expect(textoEnvio("raro", { error: "desconocido", error_detalle: "503" })).toBe(
      "El servidor no ha contestado bien: se volverá a intentar más tarde. (503)",
    );
  });
});

describe("main view messages", () => {
  it("pick the first matching save-copy rule and ignore crash checks", () => {
    expect(avisoDeCopia({ nombre: "X", omitidos: 2, enlaces: 1 })?.texto).toContain("2 archivo(s)");
    expect(avisoDeCopia({ nombre: "X", enlaces: 1, sospechosa: true })?.texto).toContain("1 carpeta(s)");
    expect(avisoDeCopia({ nombre: "X", motivo: "al_cerrar" })).toEqual({
      texto: "Partida de X guardada al cerrar el juego",
      color: "#2ee6a0",
    });
    expect(avisoDeCopia({ nombre: "X", cierre: "colgado", omitidos: 3 })).toBeNull();
    expect(avisoDeCopia({ nombre: "X", motivo: "manual" })).toBeNull();
  });
  it("name damaged files one by one or all together", () => {
    expect(textoDatosDanados([])).toBeNull();
    expect(textoDatosDanados(["horas.json"])).toContain("horas.json dañado");
    expect(textoDatosDanados(["a.json", "b.json"])).toContain("2 archivos de datos dañados (a.json, b.json)");
  });
  it("word the update check with both sentences", () => {
    expect(avisoNovedades({ version: { version: "26.12.0" }, bd: true, bd_nombre: "d1" }, false)).toEqual({
      texto: "Hay una versión nueva: \u206626.12.0\u2069 Base de datos actualizada (d1).",
      color: "#2ee6a0",
    });
    expect(avisoNovedades({ version_error: "x", bd: null }, false)).toEqual({
      texto: "No se ha podido comprobar si hay versión nueva. No se ha podido comprobar la base de datos.",
      color: "#1de9d0",
    });
    expect(avisoNovedades({ bd: false, bd_nombre: "d" }, true).texto).toContain("Microsoft Store");
  });
  it("accept only #rrggbb colours for remote notices", () => {
    expect(colorRemoto("#12abEF")).toBe("#12abEF");
    expect(colorRemoto("red")).toBe("#ffd23f");
    expect(colorRemoto("#fff")).toBe("#ffd23f");
  });
});

describe("tour steps", () => {
  it("follow the sidebar, ask only about hideable and feature entries", () => {
    const pasos = pasosTour(["bench"], ["savevyr", "loot", "shop", "social", "fix", "replay", "bench", "aim", "disk", "proton", "playvyr"]);
    expect(pasos.map((p) => p.id).slice(0, 4)).toEqual(["biblioteca", "recientes", "mias", "bench"]);
    expect(pasos.at(-1)!.id).toBe("opciones");
    expect(pasos.find((p) => p.id === "biblioteca")!.pregunta).toBe(false);
    expect(pasos.find((p) => p.id === "opciones")!.pregunta).toBe(false);
    expect(pasos.find((p) => p.id === "potato")!.pregunta).toBe(true);
    expect(pasos.find((p) => p.id === "disk")!.pagina).toBe("biblioteca");
    expect(pasos.some((p) => p.id === "tv")).toBe(false);
  });
});
