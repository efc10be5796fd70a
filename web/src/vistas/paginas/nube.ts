// What the cloud card works out from the native state, apart from drawing it.
import { useEffect, useState } from "react";
import { invocar } from "../../puente";

/** The three services an account can be linked with, as the native side names them. */
export const NUBES = [
  { id: "google", nombre: "Google Drive", color: "#1fa463" },
  { id: "onedrive", nombre: "OneDrive", color: "#28a8ea" },
  { id: "dropbox", nombre: "Dropbox", color: "#0061fe" },
];

export type Nube = (typeof NUBES)[number];

/**
 * The services of `NUBES` this build can link, as the native side lists them (`disponibles`): a
 * build without a service's client offers none of its buttons.
 */
export function nubesDisponibles(disponibles: readonly string[] | undefined): Nube[] {
  return NUBES.filter((n) => disponibles?.includes(n.id) === true);
}

/** The linkable services, asked once; null until the native side answers (or when it cannot). */
export function usarNubesDisponibles(): Nube[] | null {
  const [nubes, setNubes] = useState<Nube[] | null>(null);
  useEffect(() => {
    let vivo = true;
    invocar("nube_estado")
      .then((e) => vivo && setNubes(nubesDisponibles(e.disponibles)))
      .catch(() => {});
    return () => {
      vivo = false;
    };
  }, []);
  return nubes;
}

/** The used share of the storage as a whole percentage, never above 100; none without a total. */
export function porcentajeCuota(usado: number, total: number): number | null {
  if (!(total > 0)) return null;
  return Math.min(100, Math.max(0, Math.round((usado * 100) / total)));
}

/** Whether a "nube" event changes what the card shows: an account linked, unlinked or expired, or a copy uploaded. */
export function recargaConEvento(carga: unknown): boolean {
  if (typeof carga !== "object" || carga === null) return false;
  const c = carga as Record<string, unknown>;
  // An upload that ended well names its game in "subida".
  return "conectada" in c || "caducada" in c || c.subida === true || (typeof c.subida === "string" && c.subida !== "");
}
