// The HUD page registers what it has not saved; the main view asks before leaving it.

type Guardar = () => Promise<boolean> | boolean;

const registro: { mirilla: Guardar | null; hud: Guardar | null } = { mirilla: null, hud: null };

export function registrarCambiosHud(tipo: "mirilla" | "hud", guardar: Guardar | null): void {
  registro[tipo] = guardar;
}

export function cambiosHud(): { mirilla: boolean; hud: boolean } {
  return { mirilla: registro.mirilla !== null, hud: registro.hud !== null };
}

export function olvidarCambiosHud(): void {
  registro.mirilla = null;
  registro.hud = null;
}

/** Runs every registered save together; true only when none answered false. */
export async function guardarCambiosHud(): Promise<boolean> {
  const funciones = [registro.mirilla, registro.hud].filter((f): f is Guardar => f !== null);
  const resultados = await Promise.all(funciones.map(async (f) => await f()));
  return resultados.every((r) => r !== false);
}
