import { beforeAll, describe, expect, it } from "vitest";
import { cargarIdioma, ponerIdioma } from "./idioma";
import { formatoDuracion, formatoTamano, haceCuanto, iniciales, versionVisible } from "./util";

const GIB = 1024 ** 3;
const MIB = 1024 ** 2;

beforeAll(async () => {
  await cargarIdioma("en");
  ponerIdioma("en");
});

describe("formatoTamano", () => {
  it.each([
    [0, "—"],
    [null, "—"],
    [undefined, "—"],
    [undefined, "—"],
    [-5, "—"],
    [1, "1 B"],
    [12, "12 B"],
    [1_000, "1,000 B"],
    [1_024, "1 KB"],
    [1_048_575, "1,024 KB"],
    [MIB, "1 MB"],
    [500 * MIB, "500 MB"],
    [1023.6 * MIB, "1,024 MB"],
    [GIB, "1 GB"],
    [1_500_000_000, "1.4 GB"],
    [1.96 * GIB, "2 GB"],
    [2048.04 * GIB, "2,048 GB"],
  ])("%s bytes → %s", (bytes, esperado) => {
    expect(formatoTamano(bytes)).toBe(esperado);
  });

  it("uses the language's locale", () => {
    ponerIdioma("es");
    try {
      expect(formatoTamano(1_500_000_000)).toBe("1,4 GB");
    } finally {
      ponerIdioma("en");
    }
  });
});

describe("formatoDuracion", () => {
  it.each([
    [0, "—"],
    [null, "—"],
    [undefined, "—"],
    [29, "0 min"],
    [30, "1 min"],
    [59 * 60, "59 min"],
    [3599, "1 h"],
    [75 * 60, "1 h 15 min"],
    [5_400, "1 h 30 min"],
    [9 * 3600 + 59 * 60, "9 h 59 min"],
    [36_000, "10 h"],
    [10 * 3600 + 30 * 60, "10 h"],
    [43_200, "12 h"],
    [12 * 3600 + 30 * 60, "12 h"],
    [1_234 * 3600, "1,234 h"],
  ])("%s s → %s", (segundos, esperado) => {
    expect(formatoDuracion(segundos)).toBe(esperado);
  });
});

describe("haceCuanto", () => {
  const ahora = 1_800_000_000;
  const dia = 86_400;
  it.each([
    [null, "Never"],
    [undefined, "Never"],
    [ahora + 5 * dia, "Today"],
    [ahora - dia / 2, "Today"],
    [ahora - dia, "Yesterday"],
    [ahora - 2 * dia, "2 days ago"],
    [ahora - 29 * dia, "29 days ago"],
    [ahora - 30 * dia, "1 month ago"],
    [ahora - 59 * dia, "1 month ago"],
    [ahora - 60 * dia, "2 months ago"],
    [ahora - 359 * dia, "11 months ago"],
    [ahora - 360 * dia, "1 year ago"],
    [ahora - 720 * dia, "2 years ago"],
  ])("%s → %s", (momento, esperado) => {
    expect(haceCuanto(momento, ahora)).toBe(esperado);
  });

  it("is Spanish source text in Spanish", () => {
    ponerIdioma("es");
    try {
      expect(haceCuanto(ahora - 3 * dia, ahora)).toBe("Hace 3 días");
    } finally {
      ponerIdioma("en");
    }
  });
});

describe("iniciales", () => {
  it.each([
    ["Half-Life 2", "HL"],
    ["The Witcher 3: Wild Hunt", "TW"],
    ["portal", "PO"],
    ["x", "X"],
    ["2077", "20"],
    ["  ¡élan!  vital ", "ÉV"],
    ["ゼルダの伝説", "ゼル"],
    ["", "?"],
    ["!!! ---", "?"],
    [null, "?"],
  ])("%j → %s", (nombre, esperado) => {
    expect(iniciales(nombre)).toBe(esperado);
  });
});

describe("versionVisible", () => {
  // The program's version text as it is: the sidebar, the options and the update notice say what
  // the fault report and the lab's results say.
  it.each(["26.11.3-beta.8", "26.11.3", "dev", "1.2.3-rc.1"])("%s is shown as it is", (version) => {
    expect(versionVisible(version)).toBe(`\u2066${version}\u2069`);
  });

  it("shows nothing for no version", () => {
    expect(versionVisible("")).toBe("");
  });

  it("keeps its order inside a right-to-left sentence: the version is isolated as left-to-right", () => {
    const frase = `يوجد إصدار جديد: ${versionVisible("26.11.3-beta.8")}`;
    const inicio = frase.indexOf("\u2066");
    expect(inicio).toBeGreaterThan(0);
    expect(frase.slice(inicio)).toBe("\u206626.11.3-beta.8\u2069");
  });
});
