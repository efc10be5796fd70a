import { act, lazy } from "react";
import { afterEach, expect, it } from "vitest";
import { pintar } from "../../pruebas/apoyo";
import { TrasCargar } from "./PaginaActual";

let cerrar: (() => Promise<void>) | undefined;

afterEach(async () => {
  await cerrar?.();
  cerrar = undefined;
});

function Lista({ juegos }: { juegos: string[] }) {
  return <p className="lista">{juegos.join(",")}</p>;
}

it("shows the spinner while the list loads, then while the page's chunk loads, then the page", async () => {
  let cargar: (m: { default: typeof Lista }) => void = () => {};
  const Perezosa = lazy(() => new Promise<{ default: typeof Lista }>((r) => (cargar = r)));
  const arbol = (juegos: string[] | null) => (
    <TrasCargar datos={juegos}>{(j) => <Perezosa juegos={j} />}</TrasCargar>
  );
  const p = await pintar(arbol(null));
  cerrar = p.cerrar;
  const girando = () => p.contenedor.querySelector(".centrado [role=progressbar]") !== null;
  expect(girando()).toBe(true);

  await act(async () => p.raiz.render(arbol(["a", "b"])));
  expect(girando()).toBe(true);
  expect(p.contenedor.querySelector(".lista")).toBeNull();

  await act(async () => cargar({ default: Lista }));
  expect(girando()).toBe(false);
  expect(p.contenedor.querySelector(".lista")?.textContent).toBe("a,b");
});

it("shows an empty list as a page, not as loading", async () => {
  const p = await pintar(<TrasCargar datos={[] as string[]}>{(j) => <Lista juegos={j} />}</TrasCargar>);
  cerrar = p.cerrar;
  expect(p.contenedor.querySelector("[role=progressbar]")).toBeNull();
  expect(p.contenedor.querySelector(".lista")?.textContent).toBe("");
});
