// The social page's "En directo con tus juegos" against the real native side, on the "social"
// machine (tests/app/canal_pruebas_test.cpp): the social script is a loopback fake whose snapshot
// has Elden Ring (installed) and a game that is not. The walk sees Elden Ring with its streams
// by language, markup of a stream shown as text, picks the game's own language, hides the game
// from the game picker and finds it still hidden after a reload, shows it again, follows the Tetris
// category through the search and a stream's channel from its card.
// Runs in the "nativo" project only (the preview has no script to ask).
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { ESPERA_LARGA, NATIVO, captura, prepararArchivo } from "./navegador";

vi.setConfig({ testTimeout: 180_000 });

const e2e = prepararArchivo();
const itNativo = it.runIf(NATIVO);

// The pictures are the platforms' own, from the hosts the native side names (the machine's
// loopback fakes); the application's policy lets https pictures in, the walk's page takes none
// from outside. Those refusals, and only those, are expected.
const IMAGEN_RECHAZADA =
  /^(Loading the image '(http:\/\/127\.0\.0\.1:\d+)\/(vi\/\w+\/\w+\.jpg|previews-ttv\/live_user_\w+-440x248\.jpg\?t=\d+)' violates .*|http:\/\/127\.0\.0\.1:\d+\/(vi\/\w+\/\w+\.jpg|previews-ttv\/live_user_\w+-440x248\.jpg\?t=\d+): csp)$/;
function sinImagenesRechazadas(errores: string[]) {
  errores.splice(0, errores.length, ...errores.filter((e) => !IMAGEN_RECHAZADA.test(e)));
}

async function irASocial(pagina: Page) {
  await pagina.locator(".barra-lateral").waitFor();
  await pagina.locator('.barra-lateral [data-tour="social"] button').first().click();
  await pagina.locator(".pagina-social").waitFor();
}

describe("the social page's live streams of the user's games", () => {
  itNativo("lists an installed game's streams, keeps a hidden game hidden and follows a category", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?social", undefined, { width: 1400, height: 1000 });
    await irASocial(pagina);

    const elden = pagina.locator('.social-juego[data-juego="Elden Ring"]');
    await elden.waitFor({ timeout: ESPERA_LARGA });
    // The language-filtered answer replaces the snapshot's one stream with two.
    await expect.poll(() => elden.locator(".social-directo").count(), { timeout: ESPERA_LARGA }).toBe(2);
    await expect.poll(() => pagina.locator(".social-cargando").count(), { timeout: ESPERA_LARGA }).toBe(0);
    expect(await elden.locator(".social-directo-nombre").allTextContents()).toEqual(["MaleniaFan", "<b>Tarnished</b>"]);
    expect(await elden.locator(".social-directo-titulo").nth(1).textContent()).toBe("<img src=x onerror=alert(1)>");
    expect(await elden.locator("b, img:not(.social-directo-previa img)").count()).toBe(0);
    expect(await pagina.locator('.social-juego[data-juego="Juego Ajeno"]').count()).toBe(0);
    await pagina.screenshot({ path: captura("socialvyr-juegos"), fullPage: true });

    // The game's own languages: offered from the streams, by name; English alone leaves no Spanish one.
    const selector = elden.locator(".social-selector-idiomas button");
    expect(await selector.textContent()).toBe("Idiomas: los generales");
    await selector.click();
    expect(await elden.locator(".social-menu-idiomas label").allTextContents()).toEqual(["Los generales", "Todos los idiomas", "español", "inglés"]);
    await elden.locator('.social-menu-idiomas [data-idioma="en"] input').check();
    await expect.poll(() => selector.textContent()).toBe("inglés");
    await expect.poll(() => elden.locator(".social-directo-nombre").allTextContents()).not.toContain("MaleniaFan");
    // With a list of its own the game keeps its row even with nothing left to show.
    expect(await elden.count()).toBe(1);
    expect(await elden.locator(".social-directo-idioma").allTextContents()).not.toContain("ES");
    await pagina.screenshot({ path: captura("socialvyr-idiomas"), fullPage: true });

    // Each card shows the stream's preview, from the host the native side names (the machine's
    // loopback fake), stamped by the five minutes it was asked in.
    const previa = await elden.locator(".social-directo-previa img").first().getAttribute("src");
    expect(previa).toMatch(/^http:\/\/127\.0\.0\.1:\d+\/previews-ttv\/live_user_\w+-440x248\.jpg\?t=\d+$/);

    // Hidden from the game picker, and still hidden after a reload.
    await pagina.getByRole("button", { name: "Elegir juegos" }).click();
    await pagina.locator('[data-chip="Elden Ring"] button').first().click();
    await expect.poll(() => elden.count()).toBe(0);
    await pagina.reload();
    await irASocial(pagina);
    await pagina.getByRole("button", { name: "Elegir juegos" }).waitFor({ timeout: ESPERA_LARGA });
    await expect.poll(() => pagina.locator(".social-cargando").count(), { timeout: ESPERA_LARGA }).toBe(0);
    expect(await pagina.locator('.social-juego[data-juego="Elden Ring"]').count()).toBe(0);

    // The game picker shows it as a chip not chosen; pressing it brings the game back.
    await pagina.getByRole("button", { name: "Elegir juegos" }).click();
    const chip = pagina.locator('[data-chip="Elden Ring"] button').first();
    expect(await chip.getAttribute("aria-pressed")).toBe("false");
    await chip.click();
    await expect.poll(() => chip.getAttribute("aria-pressed")).toBe("true");
    await pagina.locator('.social-juego[data-juego="Elden Ring"]').waitFor({ timeout: ESPERA_LARGA });

    // Asked by itself once the typing stops.
    await pagina.getByRole("searchbox", { name: "Buscar un juego o categoría de Twitch para seguirla" }).fill("tetris");
    const resultado = pagina.locator(".social-resultados li", { hasText: "Tetris" });
    await resultado.waitFor({ timeout: ESPERA_LARGA });
    // Pressed, the result becomes a followed category and the search is cleared.
    await resultado.getByRole("button", { name: "Tetris" }).click();
    const tetris = pagina.locator('.social-juego[data-juego="Tetris"]');
    await tetris.waitFor({ timeout: ESPERA_LARGA });
    await expect.poll(() => tetris.locator(".social-directo-nombre").allTextContents(), { timeout: ESPERA_LARGA }).toEqual(["Bloques"]);
    expect(await tetris.locator(".social-etiqueta").textContent()).toBe("Categoría que sigues");
    expect(await pagina.getByRole("searchbox", { name: "Buscar un juego o categoría de Twitch para seguirla" }).inputValue()).toBe("");
    await pagina.screenshot({ path: captura("socialvyr-seguida"), fullPage: true });

    // A stream's channel followed from its card: the card loses its button, the list gains it.
    const bloques = tetris.locator('.social-directo[data-canal="bloques"]');
    await bloques.getByRole("button", { name: "Seguir en Vornelle" }).click();
    await pagina.getByRole("button", { name: "Canales que sigues (1)" }).waitFor({ timeout: ESPERA_LARGA });
    await expect.poll(() => bloques.getByRole("button", { name: "Seguir en Vornelle" }).count(), { timeout: ESPERA_LARGA }).toBe(0);
    sinImagenesRechazadas(navegador.errores);
  });

  itNativo("follows YouTube channels, sees one live after a refresh, undoes one removal and sends another on leaving", async () => {
    const navegador = await e2e.lanzar("es-ES");
    const pagina = await navegador.abrir(e2e.servidor.url + "?social", undefined, { width: 1400, height: 1000 });
    await irASocial(pagina);
    const campo = pagina.getByRole("textbox", { name: /Pega el enlace del canal/ });
    await campo.waitFor({ timeout: ESPERA_LARGA });
    for (const enlace of ["https://www.youtube.com/@Ana", "https://youtube.com/@Bruno"]) {
      await campo.fill(enlace);
      await pagina.locator(".social-seguir").getByRole("button", { name: "Seguir en Vornelle" }).click();
      await expect.poll(() => campo.inputValue(), { timeout: ESPERA_LARGA }).toBe("");
    }
    const ana = pagina.locator('.social-canal[data-canal="youtube:UCanaanaanaanaanaanaanaa"]');
    const bruno = pagina.locator('.social-canal[data-canal="youtube:UCbrunobrunobrunobrunobr"]');
    await ana.waitFor({ timeout: ESPERA_LARGA });
    await bruno.waitFor({ timeout: ESPERA_LARGA });
    await pagina.locator(".social-seguir").getByRole("button", { name: "Actualizar" }).click();
    const vivo = pagina.locator('[data-directo="youtube:UCanaanaanaanaanaanaanaa"]');
    await vivo.waitFor({ timeout: ESPERA_LARGA });
    expect(await vivo.textContent()).toContain("Speedrun de Elden Ring");
    await expect.poll(() => ana.locator(".social-canal-estado").textContent(), { timeout: ESPERA_LARGA }).toContain("En directo");
    await pagina.locator('[data-video="ayerVIDEO01"]').first().waitFor({ timeout: ESPERA_LARGA });
    await pagina.screenshot({ path: captura("socialvyr-canales"), fullPage: true });

    // Undone within seven seconds: nothing reaches the native side, so a reload still lists it.
    await ana.getByRole("button", { name: "Dejar de seguir" }).click();
    await expect.poll(() => ana.count()).toBe(0);
    await pagina.getByText("Has dejado de seguir a Ana en directo").waitFor();
    await pagina.getByRole("button", { name: "Deshacer" }).click();
    await ana.waitFor();
    await pagina.reload();
    await irASocial(pagina);
    await ana.waitFor({ timeout: ESPERA_LARGA });

    // Removed and the page left at once: the removal is sent then, not seven seconds later.
    await bruno.getByRole("button", { name: "Dejar de seguir" }).click();
    await expect.poll(() => bruno.count()).toBe(0);
    await pagina.locator('.barra-lateral [data-tour="recientes"] button').first().click();
    await expect.poll(() => pagina.locator(".pagina-social").count()).toBe(0);
    await pagina.reload();
    await irASocial(pagina);
    await ana.waitFor({ timeout: ESPERA_LARGA });
    expect(await bruno.count()).toBe(0);

    sinImagenesRechazadas(navegador.errores);
  });
});
