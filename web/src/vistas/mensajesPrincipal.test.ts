import { describe, expect, it } from "vitest";
import { avisoSesionCorta } from "./mensajesPrincipal";

describe("avisoSesionCorta", () => {
  it("says once why a game closed before a minute counts nothing", () => {
    expect(avisoSesionCorta(["steam:413150", 42], false)?.texto).toBe("Las sesiones de menos de un minuto no se cuentan");
    expect(avisoSesionCorta(["steam:413150", 42], true)).toBeNull();
  });

  it("says nothing when no short session ended", () => {
    for (const corta of [null, undefined, [], [7, 42], "steam:1"]) expect(avisoSesionCorta(corta, false)).toBeNull();
  });
});
