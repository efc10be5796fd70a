// What the cloud card works out from the native state, apart from drawing it.

/** The three services an account can be linked with, as the native side names them. */
export const NUBES = [
  { id: "google", nombre: "Google Drive", color: "#1fa463" },
  { id: "onedrive", nombre: "OneDrive", color: "#28a8ea" },
  { id: "dropbox", nombre: "Dropbox", color: "#0061fe" },
];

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
