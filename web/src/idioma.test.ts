import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { idiomasNavegador } from "../pruebas/apoyo";
import {
  cargarIdioma,
  chinoTradicionalSinElegir,
  codigosOfrecidos,
  idiomaActual,
  idiomaDelSistema,
  localeFormato,
  nombreIdioma,
  opcionesIdioma,
  ponerIdioma,
  resolverIdioma,
  tieneTabla,
  traducir,
  traducirPlural,
  vistaRegiones,
} from "./idioma";
import { formatoTamano } from "./util";

beforeAll(async () => {
  await cargarIdioma("de");
  await Promise.all(["pl", "ru", "ar", "zh-CN"].map((c) => cargarIdioma(c)));
});

afterEach(() => {
  vi.restoreAllMocks();
  ponerIdioma("es");
});

describe("traducir", () => {
  it("gives the Spanish source unchanged in Spanish, even when tables have it", () => {
    ponerIdioma("es");
    expect(traducir("Cerrar")).toBe("Cerrar");
  });

  it("looks up the current language's table", () => {
    ponerIdioma("de");
    expect(traducir("Cerrar")).toBe("Schließen");
  });

  it("falls back to English while the language's own table is not loaded, then to the Spanish text", () => {
    ponerIdioma("ja");
    expect(traducir("Cerrar")).toBe("Close");
    expect(traducir("Un texto que ninguna tabla tiene")).toBe("Un texto que ninguna tabla tiene");
  });

  it("fills placeholders after translating; a missing or null value is empty", () => {
    ponerIdioma("en");
    expect(traducir("Hace {n} días", { n: 3 })).toBe("3 days ago");
    expect(traducir("Hace {n} días", {})).toBe(" days ago");
    expect(traducir("Ya me has pedido {idioma}. ¡Gracias!", { idioma: null })).toBe(
      "You've already asked me for . Thanks!",
    );
    ponerIdioma("es");
    expect(traducir("{a} y {b_2} y {a}", { a: "x", b_2: 0 })).toBe("x y 0 y x");
  });
});

describe("traducirPlural", () => {
  const COPIAS = "{n, plural, one {# copia} many {# de copias} other {# copias}}";

  it.each([
    ["es", 1, "1 copia"],
    ["es", 0, "0 copias"],
    ["en", 1, "1 backup"],
    ["en", 2, "2 backups"],
    ["pl", 1, "1 kopia"],
    ["pl", 3, "3 kopie"],
    ["pl", 5, "5 kopii"],
    ["pl", 22, "22 kopie"],
    ["ru", 21, "21 копия"],
    ["ru", 24, "24 копии"],
    ["ru", 11, "11 копий"],
    ["ar", 2, "نسختان احتياطيتان"],
    ["zh-CN", 1, "1 份备份"],
  ])("%s %d → %s", (codigo, n, esperado) => {
    ponerIdioma(codigo);
    expect(traducirPlural(COPIAS, n)).toBe(esperado);
  });

  it("fills the other placeholders of the chosen form", () => {
    ponerIdioma("en");
    expect(
      traducirPlural("{n, plural, one {# copia ({tam}) copiada a {carpeta}} many {# de copias ({tam}) copiadas a {carpeta}} other {# copias ({tam}) copiadas a {carpeta}}}", 1, {
        tam: "2 MB",
        carpeta: "/x",
      }),
    ).toBe("1 backup (2 MB) copied to /x");
  });

  it("uses the general form when the language's text lacks the chosen one, and a text that is not counted as it is", () => {
    ponerIdioma("pl");
    expect(traducirPlural("{n, plural, other {# rzeczy}}", 1)).toBe("1 rzeczy");
    expect(traducirPlural("Hace {n} días", 3)).toBe(traducir("Hace {n} días", { n: 3 }));
  });
});

describe("cargarIdioma", () => {
  it("reports a new table only once, and never fetches Spanish", async () => {
    expect(await cargarIdioma("es")).toBe(false);
    const [a, b] = await Promise.all([cargarIdioma("fr"), cargarIdioma("fr")]);
    expect([a, b].filter(Boolean).length).toBeGreaterThanOrEqual(1);
    expect(await cargarIdioma("fr")).toBe(false);
    ponerIdioma("fr");
    expect(traducir("Cerrar")).toBe("Fermer");
  });

  it("has nothing to load for a code without a table once English is in", async () => {
    await cargarIdioma("en");
    expect(await cargarIdioma("ko")).toBe(false);
  });

  it("finds a table for every offered language but the Spanish source", () => {
    const sinTabla = codigosOfrecidos.filter((c) => c !== "es" && !tieneTabla(c));
    expect(sinTabla).toEqual([]);
    expect(tieneTabla("es")).toBe(false);
  });
});

describe("resolverIdioma", () => {
  it.each([
    ["de", ["ja-JP"], "de"],
    ["pt-BR", ["en-US"], "pt-BR"],
    ["auto", ["es-MX"], "es"],
    ["auto", ["en-GB", "es-ES"], "en"],
    ["auto", ["pt-PT"], "pt-BR"],
    ["auto", ["zh-TW"], "zh-CN"],
    ["auto", ["ca-ES"], "ca"],
    ["auto", ["nl-NL"], "en"],
    ["auto", ["FR-ca"], "fr"],
    ["pt", ["ru-RU"], "ru"],
    ["klingon", ["it-IT"], "it"],
  ])("setting %s with browser %j → %s", (ajuste, lista, esperado) => {
    idiomasNavegador(lista);
    expect(resolverIdioma(ajuste)).toBe(esperado);
  });

  it("uses the single browser language when the list is empty, else English", () => {
    idiomasNavegador([], "pl-PL");
    expect(resolverIdioma("auto")).toBe("pl");
    idiomasNavegador([], "");
    expect(resolverIdioma("auto")).toBe("en");
  });
});

describe("chinoTradicionalSinElegir", () => {
  it.each([
    ["auto", "zh-TW", true],
    ["auto", "zh-HK", true],
    ["auto", "zh-MO", true],
    ["auto", "zh-Hant-TW", true],
    ["auto", "zh-tw-x-private", true],
    ["auto", "zh-CN", false],
    ["auto", "zh-SG", false],
    ["auto", "zh-twn", false],
    ["en", "zh-TW", false],
    ["zh-CN", "zh-TW", false],
  ])("setting %s with browser %s → %s", (ajuste, nav, esperado) => {
    idiomasNavegador([nav]);
    expect(chinoTradicionalSinElegir(ajuste)).toBe(esperado);
  });

  it("still resolves texts to Simplified Chinese meanwhile", () => {
    idiomasNavegador(["zh-TW"]);
    expect(resolverIdioma("auto")).toBe("zh-CN");
  });
});

describe("ponerIdioma", () => {
  it("switches the page direction for right-to-left languages and back", () => {
    ponerIdioma("ar");
    expect(document.documentElement.dir).toBe("rtl");
    expect(document.documentElement.lang).toBe("ar");
    ponerIdioma("en");
    expect(document.documentElement.dir).toBe("ltr");
    expect(idiomaActual()).toBe("en");
  });

  it("formats for the browser's region only on automatic and in the same language", () => {
    idiomasNavegador(["es-MX"]);
    ponerIdioma(resolverIdioma("auto"), "auto");
    expect(localeFormato()).toBe("es-MX");
    expect(formatoTamano(1_500_000_000)).toBe("1.4 GB");

    ponerIdioma(resolverIdioma("es"), "es");
    expect(localeFormato()).toBe("es-ES");
    expect(formatoTamano(1_500_000_000)).toBe("1,4 GB");

    ponerIdioma("de", "auto");
    expect(localeFormato()).toBe("de");
  });

  it("keeps no locale the platform rejects", () => {
    idiomasNavegador(["en-x"]);
    ponerIdioma("en", "auto");
    expect(localeFormato()).toBe("en-US");
  });
});

describe("idiomaDelSistema", () => {
  it.each([
    ["es-ES", "es", "es"],
    ["pt-PT", "pt-BR", "pt-pt"],
    ["zh-CN", "zh-CN", "zh-Hans"],
    ["zh-TW", undefined, "zh-Hant"],
    ["nl-NL", undefined, "nl"],
    // The C and POSIX locales, as the engine words them: English, which has a table.
    ["c", "en", "en"],
    ["C.UTF-8", "en", "en"],
    ["POSIX", "en", "en"],
  ])("browser %s → code %s, named as %s", (nav, codigo, sistema) => {
    idiomasNavegador([nav]);
    const r = idiomaDelSistema();
    expect(r.codigo).toBe(codigo);
    expect(r.sistema).toBe(sistema);
    expect(r.nombre.length).toBeGreaterThan(0);
  });

  it.each([
    [["nl-NL"], "Nederlands"],
    [["ko-KR"], "한국어"],
    [["zh-TW"], "繁體中文"],
    [["c"], "English"],
  ])("names %j by its own name, whatever the interface language", (lista, nombre) => {
    idiomasNavegador(lista);
    ponerIdioma("es");
    expect(idiomaDelSistema().nombre).toBe(nombre);
    ponerIdioma("de");
    expect(idiomaDelSistema().nombre).toBe(nombre);
  });

  it.each(["c", "posix", "C.UTF-8"])("resolves the %s locale to English on automatic", (nav) => {
    idiomasNavegador([nav]);
    expect(resolverIdioma("auto")).toBe("en");
    expect(chinoTradicionalSinElegir("auto")).toBe(false);
  });
});

describe("language names and choices", () => {
  it("capitalises the name and adds the language's own name when it differs", () => {
    ponerIdioma("es");
    expect(nombreIdioma("nl")).toBe("Neerlandés (Nederlands)");
    ponerIdioma("en");
    expect(nombreIdioma("en")).toBe("English");
  });

  it("lists automatic first, then every offered code with its own name", () => {
    expect(opcionesIdioma[0]).toEqual({ valor: "auto", nombre: "Automático" });
    expect(opcionesIdioma.map((o) => o.valor)).toEqual([
      "auto", "es", "en", "ar", "ca", "de", "fr", "it", "ja", "pl", "pt-BR", "ru", "zh-CN",
    ]);
    expect(opcionesIdioma.find((o) => o.valor === "zh-CN")?.nombre).toBe("简体中文");
  });

  it("drops regions the filter leaves empty", () => {
    const vista = vistaRegiones((c) => ["tr", "mi"].includes(c));
    expect(vista.map((r) => [r.titulo, r.codigos])).toEqual([
      ["Oriente Medio y norte de África", ["tr"]],
      ["Oceanía", ["mi"]],
    ]);
  });
});
