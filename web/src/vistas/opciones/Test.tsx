// Options, Internal test: tools for testing.
import { useState } from "react";
import { BotonNeon } from "../../componentes/Botones";
import { traducir, traducirPlural } from "../../idioma";
import { invocar, textoDeError } from "../../puente";
import { type Contribucion, objeto, Resultado, type PropsSeccion, Bloque } from "./comun";
import { textoEnvio } from "./Datos";

export function SeccionTest(p: PropsSeccion) {
  const [salidas, setSalidas] = useState<Record<string, string>>({});
  const poner = (clave: string, texto: string) => setSalidas((s) => ({ ...s, [clave]: texto }));
  const probar = async (clave: string, fn: () => Promise<string>) => {
    poner(clave, "…");
    try {
      poner(clave, await fn());
    } catch (e) {
      poner(clave, textoDeError(e));
    }
  };
  const botones: { clave: string; texto: string; al: () => Promise<string> | void }[] = [
    {
      clave: "bd",
      texto: traducir("Bajar ya la BD pública"),
      al: async () => {
        const r = objeto<{ cambiada?: boolean; nombre?: string }>(await invocar("test_bd_publica"));
        const n = r?.nombre ?? "?";
        return r?.cambiada ? traducir("BD pública {n} (nueva, cargada)", { n }) : traducir("BD pública {n} (ya la tenías)", { n });
      },
    },
    {
      clave: "enviar",
      texto: traducir("Enviar datos ahora"),
      al: async () => {
        const r = await invocar("test_enviar_ahora");
        const estado = objeto<Contribucion>(await invocar("contribuir_estado").catch(() => null));
        // "Privacidad y datos" shows when the last envelope went: this one, from now on.
        if (estado) p.setContribucion(estado);
        return textoEnvio(r, estado);
      },
    },
    {
      clave: "ultimo",
      texto: traducir("Ver el último envío"),
      al: async () => {
        await invocar("test_ultimo_envio");
        return traducir("Abierto");
      },
    },
    {
      clave: "simular",
      texto: traducir("Simular versión nueva"),
      al: async () => {
        const actual = await invocar("version_app");
        window.dispatchEvent(
          new CustomEvent("vornelle-simular-version", {
            detail: {
              version: "26.99.0-beta.1",
              actual: typeof actual === "string" ? actual : "",
              simulada: true,
              notas: traducir("Simulación de Test interno: no se descarga ni se instala nada."),
            },
          }),
        );
        return traducir("Sale la ventana de actualizar en medio; luego queda el botón arriba a la derecha");
      },
    },
    {
      clave: "bienvenida",
      texto: traducir("Volver a ver la bienvenida"),
      al: async () => {
        await invocar("test_bienvenida");
        setTimeout(() => location.reload(), 600);
        return traducir("Recargando…");
      },
    },
    { clave: "tour", texto: traducir("Probar el tour"), al: () => void window.dispatchEvent(new Event("vornelle-tour")) },
    {
      clave: "caches",
      texto: traducir("Borrar cachés"),
      al: async () => {
        const n = await invocar("test_borrar_caches");
        return traducirPlural(
          "{n, plural, one {# archivo borrado (se nota al reiniciar)} many {# de archivos borrados (se nota al reiniciar)} other {# archivos borrados (se nota al reiniciar)}}",
          typeof n === "number" ? n : 0,
        );
      },
    },
    {
      clave: "datos",
      texto: traducir("Abrir carpeta de datos"),
      al: async () => {
        await invocar("abrir_datos");
        return traducir("Abierta");
      },
    },
  ];
  return (
    <Bloque titulo={traducir("Herramientas de prueba")} color="#b06bff">
      <div className="rejilla-dos">
        {botones.map((b) => (
          <div key={b.clave} className="prueba-interna">
            <BotonNeon
              color="#b06bff"
              data-prueba={b.clave}
              onClick={() => {
                const r = b.al();
                if (r) void probar(b.clave, () => r);
              }}
            >
              {b.texto}
            </BotonNeon>
            <Resultado texto={salidas[b.clave] ?? null} />
          </div>
        ))}
      </div>
    </Bloque>
  );
}
