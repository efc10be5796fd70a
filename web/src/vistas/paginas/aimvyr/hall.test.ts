import { describe, expect, it } from "vitest";
import { textosHall } from "./hall";

describe("textosHall", () => {
  const base = { activo: true, compartir: true, apodo: "Ana", elegido: true };
  it("dice si los resultados van al salón y con qué", () => {
    expect(textosHall(base).comparte).toContain("con tu configuración");
    expect(textosHall({ ...base, compartir: false }).comparte).toContain("sin tu configuración");
    expect(textosHall({ ...base, activo: false }).comparte).toContain("no se comparten");
  });
  it("el apodo solo cuando algo se comparte y hay uno elegido", () => {
    expect(textosHall(base).apodo).toBe("Con el apodo {apodo}.");
    expect(textosHall({ ...base, elegido: false }).apodo).toContain("Aún no has elegido apodo");
    expect(textosHall({ ...base, apodo: "  " }).apodo).toContain("Aún no has elegido apodo");
    expect(textosHall({ ...base, activo: false }).apodo).toBeNull();
  });
});
