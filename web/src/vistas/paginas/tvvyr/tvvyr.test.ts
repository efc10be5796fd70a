import { describe, expect, it } from "vitest";
import type { EquipoCast, EstadoTvWeb } from "../../../formas.gen";
import { RECIENTE_MS, elegirTrasBusqueda, espectadores, esReciente, lineaCodificador, lineaConexion, lineaWeb, reiniciaTrasGuardar, sinEsquema, textoFase } from "./tvvyr";

const equipo = (id: string): EquipoCast => ({ id, nombre: `TV ${id}`, modelo: "", ip: "127.0.0.1", puerto: 8009 });

function web(cambios: Partial<EstadoTvWeb> = {}): EstadoTvWeb {
  return {
    activa: true, direccion: "http://192.168.1.20:8765", codigo: "4821", enlace: "http://192.168.1.20:8765/?c=4821", otras: [], qr: ["1"],
    viendo: 0, espectadores: [], puerto: 8765, puerto_cambiado: false, lista: false, error: null, codificador: "", calidad: "media",
    sonido: true, mbps: null, justa: false, wifi_24: false, hevc: false, av1: false, archivo: null, ...cambios,
  };
}

describe("the Chromecast search and send", () => {
  const lista = [equipo("a"), equipo("b")];
  it.each([
    ["the device already chosen stays when still found", lista, "b", "a", "b"],
    ["a chosen device that left gives way to the saved one", lista, "z", "a", "a"],
    ["the saved device when it was found", lista, "", "b", "b"],
    ["the only device when nothing else applies", [equipo("c")], "z", "y", "c"],
    ["nothing among several without a choice", lista, "", "y", ""],
    ["nothing in an empty list", [], "a", "a", ""],
  ] as const)("after a search: %s", (_, l, elegido, guardado, esperado) => {
    expect(elegirTrasBusqueda(l, elegido, guardado)).toBe(esperado);
  });

  it("sends as recent only a device of a search that ended less than two minutes ago", () => {
    const fin = 1_000_000;
    expect(esReciente("a", lista, fin, fin + 60_000)).toBe(true);
    expect(esReciente("a", lista, fin, fin + 180_000)).toBe(false);
    expect(esReciente("a", lista, fin, fin + RECIENTE_MS)).toBe(false);
    expect(esReciente("z", lista, fin, fin + 1)).toBe(false);
    // The saved device sent before any search.
    expect(esReciente("a", null, 0, 5)).toBe(false);
  });

  it("names every phase, and an unknown one as connecting", () => {
    expect(textoFase("cargando")).toBe("Abriendo el vídeo en la TV…");
    expect(textoFase("viendo")).toBe("Se está viendo en la TV.");
    expect(textoFase("")).toBe("Conectando con el Chromecast…");
    expect(textoFase("acabado")).toBe("Conectando con el Chromecast…");
  });
});

describe("the browser stream's lines", () => {
  it.each([
    ["http://192.168.1.20:8765", "192.168.1.20:8765"],
    ["https://tv.local:8766/x", "tv.local:8766/x"],
    ["192.168.1.20:8765", "192.168.1.20:8765"],
  ])("the address %s is typed as %s", (d, esperado) => expect(sinEsquema(d)).toBe(esperado));

  it("says who watches, ready, or preparing", () => {
    expect(lineaWeb(web({ viendo: 2, lista: true }))).toEqual({ que: "viendo", n: 2 });
    expect(lineaWeb(web({ lista: true }))).toEqual({ que: "lista" });
    expect(lineaWeb(web({ viendo: 0, lista: false }))).toEqual({ que: "preparando" });
  });

  it("shows the bitrate with one decimal only while someone watches", () => {
    expect(lineaConexion(web({ viendo: 1, mbps: 12.345, justa: true }))).toEqual({ justa: true, m: "12.3" });
    expect(lineaConexion(web({ viendo: 0, mbps: 12 }))).toBeNull();
    expect(lineaConexion(web({ viendo: 1, mbps: 0 }))).toBeNull();
    expect(lineaConexion(web({ viendo: 1, mbps: null }))).toBeNull();
    expect(lineaConexion(web({ viendo: 1, mbps: 8, error: "roto" }))).toBeNull();
  });

  it("adds the compressed format to the encoder, HEVC before AV1", () => {
    expect(lineaCodificador(web({ codificador: "NVENC", hevc: true, av1: true }))).toBe("NVENC · HEVC");
    expect(lineaCodificador(web({ codificador: "VA-API", av1: true }))).toBe("VA-API · AV1");
    expect(lineaCodificador(web({ codificador: "x264" }))).toBe("x264");
    expect(lineaCodificador(web({ codificador: "x264", activa: false }))).toBeNull();
  });

  it("lists only the viewers that carry an address", () => {
    expect(espectadores(web({ espectadores: [{ ip: "192.168.1.30", nombre: "Salón" }, { nombre: "sin ip" }, null, "x"] }))).toEqual([
      { ip: "192.168.1.30", nombre: "Salón" },
    ]);
    expect(espectadores(null)).toEqual([]);
  });

  it("restarts a live stream after a stream setting, never a file being sent", () => {
    expect(reiniciaTrasGuardar("calidad_web", web())).toBe(true);
    expect(reiniciaTrasGuardar("calidad_web", web({ archivo: "Partida.mkv" }))).toBe(false);
    expect(reiniciaTrasGuardar("calidad_web", web({ activa: false }))).toBe(false);
    expect(reiniciaTrasGuardar("a_la_primera", web())).toBe(false);
    expect(reiniciaTrasGuardar("sonido_web", null)).toBe(false);
  });
});
