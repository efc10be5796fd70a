// The clip library's lists: the clips and recordings of the recordings folder, read again every
// few seconds, and the cloud for clips with the names already kept there.
import { useCallback, useEffect, useRef, useState } from "react";
import { invocar } from "../../../puente";
import type { Clip } from "../clips";
import type { NubeClips } from "./ReproductorClip";

const LISTA_MS = 5000;

export function usarClips() {
  const [lista, setLista] = useState<Clip[] | null>(null);
  const [nube, setNube] = useState<NubeClips | null | undefined>(undefined);
  const [enNube, setEnNube] = useState<Set<string> | undefined>(undefined);
  const vivo = useRef(true);

  const leerLista = useCallback(() => {
    invocar("replay_clips")
      .then((l) => vivo.current && setLista(Array.isArray(l) ? (l as Clip[]) : []))
      .catch(() => vivo.current && setLista([]));
  }, []);
  const leerNube = useCallback(() => {
    invocar("nube_clips")
      .then((n) => {
        if (!vivo.current) return;
        const card = n as NubeClips;
        setNube(card);
        if (!card.proveedor) setEnNube(new Set());
        else
          invocar("replay_clips_en_nube")
            .then((nombres) => vivo.current && setEnNube(new Set(Array.isArray(nombres) ? nombres : [])))
            .catch(() => vivo.current && setEnNube(undefined));
      })
      .catch(() => {
        if (!vivo.current) return;
        setNube(null);
        setEnNube(undefined);
      });
  }, []);
  const releer = useCallback(() => {
    leerLista();
    leerNube();
  }, [leerLista, leerNube]);

  useEffect(() => {
    vivo.current = true;
    releer();
    const id = window.setInterval(leerLista, LISTA_MS);
    return () => {
      vivo.current = false;
      window.clearInterval(id);
    };
  }, [leerLista, releer]);

  return { lista, nube, enNube, leerLista, leerNube, releer };
}
