import { describe, expect, it } from "vitest";
import {
  ESTADO_INICIAL,
  transicion,
  type AccionActualizacion,
  type EstadoActualizacion,
} from "./estadoActualizacion";

const nueva = { version: "26.12.0", actual: "26.11.3", notas: "" };
const aMano = { ...nueva, descarga: "https://kestrun.vornelle.com/d/kestrun.AppImage" };

function correr(acciones: AccionActualizacion[], desde: EstadoActualizacion = ESTADO_INICIAL): EstadoActualizacion {
  return acciones.reduce(transicion, desde);
}

const abierta: AccionActualizacion[] = [{ tipo: "registro", registro: nueva }, { tipo: "abrir" }];

describe("update dialog states", () => {
  it.each<[string, AccionActualizacion[], Partial<EstadoActualizacion> & { fase?: unknown }]>([
    ["a found update is offered", abierta, { abierto: true, fase: { fase: "oferta" }, aMano: false }],
    ["no record: opening does nothing", [{ tipo: "abrir" }], { abierto: false, registro: null }],
    ["installing starts a download before any report", [...abierta, { tipo: "instalar" }],
      { fase: { fase: "descargando", progreso: null } }],
    ["progress is a fraction of the announced total",
      [...abierta, { tipo: "instalar" }, { tipo: "progreso", hecho: 25, total: 100 }],
      { fase: { fase: "descargando", progreso: 0.25 } }],
    ["without a total the bar is undetermined",
      [...abierta, { tipo: "instalar" }, { tipo: "progreso", hecho: 25, total: null }],
      { fase: { fase: "descargando", progreso: -1 } }],
    ["a complete download installs in place",
      [...abierta, { tipo: "instalar" }, { tipo: "progreso", hecho: 100, total: 100 }], { fase: { fase: "instalando" } }],
    ["a failed download shows its text", [...abierta, { tipo: "instalar" }, { tipo: "rechazo", texto: "404" }],
      { fase: { fase: "fallo", texto: "404" }, abierto: true }],
    ["closed after a failure, it offers again",
      [...abierta, { tipo: "instalar" }, { tipo: "rechazo", texto: "404" }, { tipo: "cerrar" }, { tipo: "abrir" }],
      { fase: { fase: "oferta" }, abierto: true }],
    ["progress after a failure does not bring the download back",
      [...abierta, { tipo: "instalar" }, { tipo: "rechazo", texto: "x" }, { tipo: "progreso", hecho: 1, total: 1 }],
      { fase: { fase: "fallo", texto: "x" } }],
    ["closing a download keeps it going; reopening shows it",
      [...abierta, { tipo: "instalar" }, { tipo: "cerrar" }, { tipo: "progreso", hecho: 5, total: 10 }, { tipo: "abrir" }],
      { fase: { fase: "descargando", progreso: 0.5 }, abierto: true }],
    ["installing can be closed too", [...abierta, { tipo: "instalar" }, { tipo: "progreso", hecho: 1, total: 1 }, { tipo: "cerrar" }],
      { fase: { fase: "instalando" }, abierto: false }],
    ["by hand: the answer says where the package is",
      [{ tipo: "registro", registro: aMano }, { tipo: "abrir" }, { tipo: "instalar" }, { tipo: "progreso", hecho: 1, total: 1 },
        { tipo: "respuesta", ruta: "/datos/actualizacion/kestrun.AppImage" }],
      { fase: { fase: "descargada", ruta: "/datos/actualizacion/kestrun.AppImage" }, aMano: true, abierto: true }],
    ["the package location stays for a later opening",
      [{ tipo: "registro", registro: aMano }, { tipo: "instalar" }, { tipo: "respuesta", ruta: "/p" }, { tipo: "cerrar" }, { tipo: "abrir" }],
      { fase: { fase: "descargada", ruta: "/p" }, abierto: true }],
    ["a complete download by hand waits for the answer",
      [{ tipo: "registro", registro: aMano }, { tipo: "instalar" }, { tipo: "progreso", hecho: 9, total: 9 }],
      { fase: { fase: "descargando", progreso: 1 } }],
    ["the pending record without its mark keeps the by-hand mode",
      [{ tipo: "registro", registro: aMano }, { tipo: "registro", registro: nueva }], { aMano: true }],
    ["an empty check clears an offer", [...abierta, { tipo: "registro", registro: null }], { registro: null, abierto: false }],
    ["an empty check during a download keeps it",
      [...abierta, { tipo: "instalar" }, { tipo: "registro", registro: null }],
      { registro: nueva, fase: { fase: "descargando", progreso: null } }],
    ["a newer version after a failure is offered",
      [...abierta, { tipo: "instalar" }, { tipo: "rechazo", texto: "x" }, { tipo: "registro", registro: { ...nueva, version: "26.12.1" } }],
      { fase: { fase: "oferta" } }],
    ["a game closes the offer", [...abierta, { tipo: "juego" }], { abierto: false }],
    ["a game does not hide a download", [...abierta, { tipo: "instalar" }, { tipo: "juego" }], { abierto: true }],
    ["installing twice starts one download",
      [...abierta, { tipo: "instalar" }, { tipo: "progreso", hecho: 3, total: 10 }, { tipo: "instalar" }],
      { fase: { fase: "descargando", progreso: 0.3 } }],
    ["a retry after a failure downloads again",
      [...abierta, { tipo: "instalar" }, { tipo: "rechazo", texto: "x" }, { tipo: "instalar" }],
      { fase: { fase: "descargando", progreso: null } }],
  ])("%s", (_, acciones, esperado) => {
    expect(correr(acciones)).toMatchObject(esperado);
  });

  it("every state offers a way out: closing always leaves the dialog shut", () => {
    const caminos: AccionActualizacion[][] = [
      abierta,
      [...abierta, { tipo: "instalar" }],
      [...abierta, { tipo: "instalar" }, { tipo: "progreso", hecho: 1, total: 1 }],
      [...abierta, { tipo: "instalar" }, { tipo: "rechazo", texto: "x" }],
      [{ tipo: "registro", registro: aMano }, { tipo: "abrir" }, { tipo: "instalar" }, { tipo: "respuesta", ruta: "/p" }],
    ];
    for (const c of caminos) expect(correr([...c, { tipo: "cerrar" }]).abierto).toBe(false);
  });

  it("a simulation ends with everything cleared", () => {
    const simulada = { ...nueva, simulada: true };
    const e = correr([{ tipo: "registro", registro: simulada }, { tipo: "abrir" }, { tipo: "instalar" }]);
    expect(e.fase).toEqual({ fase: "descargando", progreso: 0 });
    expect(correr([{ tipo: "progreso", hecho: 1.1, total: 1 }], e).fase).toEqual({ fase: "descargando", progreso: 1.1 });
    expect(correr([{ tipo: "registro", registro: null }], e).registro).toEqual(simulada);
    expect(correr([{ tipo: "simulacion_terminada" }], e)).toEqual(ESTADO_INICIAL);
  });
});
