import { describe, expect, it } from "vitest";
import { PLATAFORMAS, inicial, miniaturaVideo, plataformaPedida, previaTwitch, videosNuevos, visibles, type CanalListado } from "./canales";

const AHORA = 1_750_000_000;
const DIA = 86_400;

function canal(id: string, extra: Partial<CanalListado> = {}): CanalListado {
  return {
    plataforma: "youtube",
    id,
    nombre: id,
    avisos: true,
    imagen: null,
    directo: false,
    titulo: "",
    juego: "",
    miniatura: null,
    video_directo: null,
    videos: [],
    mirado: 0,
    mirado_videos: 0,
    fallo: false,
    mirado_directo: 0,
    fin: 0,
    ...extra,
  };
}

describe("the followed channels' part", () => {
  it("lists the platforms in their order and colours", () => {
    expect(PLATAFORMAS.map((p) => [p.clave, p.color])).toEqual([
      ["twitch", "#a970ff"],
      ["youtube", "#ff3b3b"],
      ["kick", "#53fc18"],
    ]);
  });

  it("shows recent videos only: a week back, five minutes ahead, never the live one, twelve newest", () => {
    const muchos = Array.from({ length: 13 }, (_, i) => ({ id: `v${i}`, titulo: `V${i}`, fecha: AHORA - i * 60 }));
    const a = canal("a", {
      video_directo: "vivo",
      videos: [
        { id: "vivo", titulo: "Live", fecha: AHORA },
        { id: "viejo", titulo: "Old", fecha: AHORA - 8 * DIA },
        { id: "futuro", titulo: "Future", fecha: AHORA + 301 },
        { id: "semana", titulo: "Week", fecha: AHORA - 7 * DIA },
      ],
    });
    const b = canal("b", { videos: muchos });
    const r = videosNuevos([a, b], AHORA);
    expect(r).toHaveLength(12);
    expect(r.map((v) => v.id)).not.toContain("vivo");
    expect(r.map((v) => v.id)).not.toContain("viejo");
    expect(r.map((v) => v.id)).not.toContain("futuro");
    expect(r[0].id).toBe("v0");
    // The week-old one is the oldest of the thirteen left, so it is the one cut.
    expect(r.map((v) => v.id)).not.toContain("semana");
    expect(videosNuevos([a], AHORA).map((v) => v.id)).toEqual(["semana"]);
  });

  it("hides pending removals and other platforms", () => {
    const l = [canal("a"), canal("b", { plataforma: "twitch" }), canal("c")];
    expect(visibles(l, "", new Set(["youtube:c"])).map((c) => c.id)).toEqual(["a", "b"]);
    expect(visibles(l, "twitch", new Set()).map((c) => c.id)).toEqual(["b"]);
  });

  it("asks the select's platform, else the filter's, else none", () => {
    expect(plataformaPedida("", "youtube")).toBe("youtube");
    expect(plataformaPedida("kick", "youtube")).toBe("kick");
    expect(plataformaPedida("", "")).toBeNull();
  });

  it("stands in for a missing picture with the first letter after an @", () => {
    expect(inicial("@ana")).toBe("A");
    expect(inicial("ñu")).toBe("Ñ");
    expect(inicial("")).toBe("?");
  });
});

describe("the platforms' pictures", () => {
  const imagenes = { youtube: "http://127.0.0.1:9/yt", twitch: "http://127.0.0.1:9/tw" };

  it("take the hosts the native side names, with the ids escaped", () => {
    expect(miniaturaVideo(imagenes, "abc_DEF-123")).toBe("http://127.0.0.1:9/yt/vi/abc_DEF-123/mqdefault.jpg");
    expect(miniaturaVideo(imagenes, "a/../b?x")).toBe("http://127.0.0.1:9/yt/vi/a%2F..%2Fb%3Fx/mqdefault.jpg");
    expect(previaTwitch(imagenes, "a b", 0)).toBe("http://127.0.0.1:9/tw/previews-ttv/live_user_a%20b-440x248.jpg?t=0");
  });

  it.each([
    // [milliseconds since the epoch, the stamp]
    [0, 0],
    [299_999, 0],
    [300_000, 1],
    [1_766_188_800_000, 5_887_296],
    [1_766_189_099_999, 5_887_296],
  ])("stamp a stream's preview by whole five minutes (%d ms)", (ahora, t) => {
    expect(previaTwitch(imagenes, "bloques", ahora)).toBe(`http://127.0.0.1:9/tw/previews-ttv/live_user_bloques-440x248.jpg?t=${t}`);
  });
});
