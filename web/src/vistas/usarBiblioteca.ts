// What the library pages need beside the game list: play time, the user's own covers, and the
// scans and additions the user starts from the header.
import { useCallback, useEffect, useState } from "react";
import { ROJO, type Aviso } from "../avisos";
import { escuchar, invocar, textoDeError } from "../puente";
import type { HorasJuego } from "./PaginaBiblioteca";
import type { Juego } from "./contexto";

function objeto(v: unknown): Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v) ? (v as Record<string, unknown>) : {};
}

export function leerHoras(v: unknown): Record<string, HorasJuego> {
  const r: Record<string, HorasJuego> = {};
  for (const [id, h] of Object.entries(objeto(v))) {
    const o = objeto(h);
    r[id] = { segundos: Number(o.segundos) || 0, ultima_vez: Number(o.ultima_vez) || 0 };
  }
  return r;
}

export function leerPropias(v: unknown): Record<string, string> {
  const r: Record<string, string> = {};
  for (const [id, url] of Object.entries(objeto(v))) if (typeof url === "string" && url.startsWith("data:image/")) r[id] = url;
  return r;
}

/** Icons as data addresses of PNG images; anything else is dropped. */
export function leerIconos(v: unknown): Record<string, string> {
  const r: Record<string, string> = {};
  for (const [id, url] of Object.entries(objeto(v))) if (typeof url === "string" && url.startsWith("data:image/png;base64,")) r[id] = url;
  return r;
}

export function leerHalladas(v: unknown): Record<string, string> {
  const r: Record<string, string> = {};
  for (const [id, par] of Object.entries(objeto(v))) {
    const portada = objeto(par).portada;
    if (typeof portada === "string" && portada.startsWith("https://")) r[id] = portada;
  }
  return r;
}

export function usarBiblioteca(juegos: Juego[] | null, recargar: () => Promise<void>, avisar: (a: Aviso | null) => void) {
  const [horas, setHoras] = useState<Record<string, HorasJuego>>({});
  const [propias, setPropias] = useState<Record<string, string>>({});
  // The fraction of a scan the user asked for; null when none runs.
  const [escaneo, setEscaneo] = useState<number | null>(null);
  const [anadiendo, setAnadiendo] = useState(false);
  // Game id → cover found by the native side for games listed without one.
  const [halladas, setHalladas] = useState<Record<string, string>>({});
  // Game id → its program's icon, for installed games that have no cover at all.
  const [iconos, setIconos] = useState<Record<string, string>>({});

  useEffect(() => {
    const q = escuchar("biblioteca_progreso", (p) => {
      const o = objeto(p);
      const hechas = Number(o.hechas);
      const total = Number(o.total);
      if (!(total > 0) || !(hechas >= 0)) return;
      setEscaneo((e) => (e === null ? null : Math.max(e, Math.min(1, hechas / total))));
    });
    return () => void q.then((f) => f());
  }, []);

  // Play time and covers follow every new listing.
  useEffect(() => {
    if (juegos === null) return;
    let vivo = true;
    invocar("horas_jugadas")
      .then((h) => vivo && setHoras(leerHoras(h)))
      .catch(() => {});
    invocar("portadas_propias")
      .then((p) => vivo && setPropias(leerPropias(p)))
      .catch(() => {});
    return () => {
      vivo = false;
    };
  }, [juegos]);

  // Covers for the games without one first, then the icons of the installed games still
  // without one, then the image cache filled in the background.
  useEffect(() => {
    if (juegos === null) return;
    let vivo = true;
    const completar = juegos.some((j) => !j.portada)
      ? invocar("completar_portadas")
          .catch(() => ({}))
          .then(async (h) => {
            const encontradas = leerHalladas(h);
            if (!vivo) return;
            setHalladas(encontradas);
            const ids = juegos.filter((j) => j.instalado && !j.portada && !Object.hasOwn(encontradas, j.id)).map((j) => j.id);
            if (ids.length === 0) return;
            const i = await invocar("iconos_juegos", { ids }).catch(() => ({}));
            if (vivo) setIconos(leerIconos(i));
          })
          .catch(() => {})
      : Promise.resolve();
    void completar.then(() => invocar("imagenes_precargar").catch(() => {}));
    return () => {
      vivo = false;
    };
  }, [juegos]);

  const buscarJuegos = useCallback(async () => {
    setEscaneo(0);
    try {
      await recargar();
    } finally {
      setEscaneo(null);
    }
  }, [recargar]);

  const anadirJuego = useCallback(async () => {
    setAnadiendo(true);
    try {
      if ((await invocar("sueltos_anadir_juego")) === true) await recargar();
    } catch (e) {
      avisar({ texto: textoDeError(e), color: ROJO });
    } finally {
      setAnadiendo(false);
    }
  }, [recargar, avisar]);

  // A cover of the user's own: chosen through the native file dialog, kept by the native side.
  const elegirPortada = useCallback(
    async (id: string) => {
      try {
        const url = await invocar("portada_propia_elegir", { id });
        if (typeof url === "string" && url.startsWith("data:image/")) setPropias((p) => ({ ...p, [id]: url }));
      } catch (e) {
        avisar({ texto: textoDeError(e), color: ROJO });
      }
    },
    [avisar],
  );

  const quitarPortada = useCallback(
    async (id: string) => {
      try {
        await invocar("portada_propia_quitar", { id });
        setPropias((p) => {
          const r = { ...p };
          delete r[id];
          return r;
        });
      } catch (e) {
        avisar({ texto: textoDeError(e), color: ROJO });
      }
    },
    [avisar],
  );

  return { horas, propias, halladas, iconos, escaneo, anadiendo, buscarJuegos, anadirJuego, elegirPortada, quitarPortada };
}
