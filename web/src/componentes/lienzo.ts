// A canvas holds its pixels until the collector takes the element, which may be long after its
// page is left: emptied when it unmounts, it gives them back at once.
import { useEffect, useRef } from "react";

export function soltarLienzo(c: HTMLCanvasElement | null | undefined): void {
  if (!c) return;
  c.width = 0;
  c.height = 0;
}

/** A ref for a canvas that is emptied when the component unmounts. */
export function usarLienzo() {
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const c = ref.current;
    return () => soltarLienzo(c);
  }, []);
  return ref;
}
