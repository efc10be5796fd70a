// The title bar's save and cloud questions: very large saves, a game that crashed, and a
// configuration found in the user's cloud.
import { useEffect, useRef, useState } from "react";
import { BotonFantasma, BotonNeon } from "../componentes/Botones";
import { Casilla } from "../componentes/Controles";
import { Dialogo } from "../componentes/Dialogo";
import { Girador } from "../componentes/Girador";
import { AMARILLO, AZUL, NARANJA, ROJO, VERDE } from "../avisos";
import { traducir } from "../idioma";
import { escuchar, invocar, textoDeError } from "../puente";
import { formatoTamano, haceCuanto } from "../util";
import { usarPrincipal } from "./contexto";

export interface Grande {
  id: string;
  nombre: string;
  tamano: number;
}

function esGrande(v: unknown): v is Grande {
  return typeof v === "object" && v !== null && typeof (v as Grande).id === "string";
}

/** Copies kept per game, as the save settings name it; 3 until known, at most 99. */
export function copiasPorJuego(estado: unknown): number {
  const e = (estado ?? {}) as { copias_por_juego?: unknown; limite?: unknown };
  const n = typeof e.copias_por_juego === "number" ? e.copias_por_juego : typeof e.limite === "number" ? e.limite : 3;
  return Math.min(99, Math.max(1, Math.round(n)));
}

export function AvisoGrandes() {
  const { avisar, jugando } = usarPrincipal();
  const [pendientes, setPendientes] = useState<Grande[]>([]);
  const [aplazados, setAplazados] = useState<string[]>([]);
  const [copias, setCopias] = useState(3);

  useEffect(() => {
    let vivo = true;
    invocar("savevyr_grandes")
      .then((l) => vivo && Array.isArray(l) && setPendientes(l.filter(esGrande)))
      .catch(() => {});
    invocar("savevyr_estado")
      .then((e) => vivo && e && setCopias(copiasPorJuego(e)))
      .catch(() => {});
    const quitar = escuchar("savevyr_grande", (g) => {
      if (esGrande(g)) setPendientes((l) => (l.some((x) => x.id === g.id) ? l : [...l, g]));
    });
    return () => {
      vivo = false;
      void quitar.then((q) => q());
    };
  }, []);

  const actual = jugando.length > 0 ? undefined : pendientes.find((g) => !aplazados.includes(g.id));
  if (!actual) return null;

  const luego = () => {
    setAplazados((a) => [...a, actual.id]);
    void invocar("savevyr_grande_decidir", { id: actual.id, decision: "luego" }).catch(() => {});
  };
  const decidir = async (decision: "copiar" | "no") => {
    setPendientes((l) => l.filter((g) => g.id !== actual.id));
    try {
      await invocar("savevyr_grande_decidir", { id: actual.id, decision });
      avisar(
        decision === "no"
          ? { texto: traducir("{nombre}: sin copias automáticas (puedes hacerlas a mano en su ficha)", { nombre: actual.nombre }), color: NARANJA }
          : { texto: traducir("Copiando las partidas de {nombre}…", { nombre: actual.nombre }), color: VERDE },
      );
    } catch (e) {
      avisar({ texto: textoDeError(e), color: ROJO });
    }
  };

  return (
    <Dialogo
      color={NARANJA}
      titulo={traducir("Partidas muy grandes")}
      subtitulo={actual.nombre}
      alCerrar={luego}
      pie={
        <div className="fila-botones">
          <BotonFantasma onClick={luego}>{traducir("Ahora no")}</BotonFantasma>
          <BotonNeon color={ROJO} onClick={() => void decidir("no")}>
            {traducir("No copiar este juego")}
          </BotonNeon>
          <BotonNeon color={VERDE} onClick={() => void decidir("copiar")}>
            {traducir("Copiar igualmente")}
          </BotonNeon>
        </div>
      }
    >
      <p>
        {traducir(
          "Lo que se copia de {nombre} ocupa {tamano}. Cada copia ocupará algo parecido en tu disco y, si tienes nube conectada, también allí (las nubes gratis tienen entre 2 y 15 GB).",
          { nombre: actual.nombre, tamano: formatoTamano(actual.tamano) },
        )}{" "}
        {traducir("Con {n} copias guardadas, solo este juego ocuparía {total}.", {
          n: copias,
          total: formatoTamano(actual.tamano * copias),
        })}
      </p>
      <p>
        {traducir(
          "Mientras decides, no se hacen copias automáticas de este juego. Si solo quieres copiar una parte, en su ficha → Partidas guardadas puedes ver qué carpetas son y añadir exclusiones en Opciones → Savevyr.",
        )}
      </p>
      <p className="texto-tenue">{traducir("Si eliges copiar o no copiar, se recuerda y no te lo volverá a preguntar.")}</p>
    </Dialogo>
  );
}

interface Cierre {
  id: string;
  nombre: string;
  cierre: string;
  anterior: string | null;
  paso: "aviso" | "revisando" | "pregunta";
  visto: boolean;
}

export function ComprobacionCierre() {
  const { avisar, jugando, juegos, jugar } = usarPrincipal();
  const [c, setC] = useState<Cierre | null>(null);
  const [restaurando, setRestaurando] = useState(false);

  useEffect(() => {
    const quitar = escuchar("savevyr", (ev) => {
      if (!ev || typeof ev !== "object" || !ev.cierre || typeof ev.id !== "string") return;
      setC({
        id: ev.id,
        nombre: ev.nombre ?? ev.id,
        cierre: ev.cierre,
        anterior: typeof ev.anterior === "string" && ev.anterior ? ev.anterior : null,
        paso: "aviso",
        visto: false,
      });
    });
    return () => void quitar.then((q) => q());
  }, []);

  // While reviewing: the game is seen running, then seen closed.
  useEffect(() => {
    if (!c || c.paso !== "revisando") return;
    const corre = jugando.includes(c.id);
    if (corre && !c.visto) setC({ ...c, visto: true });
    else if (!corre && c.visto) setC({ ...c, paso: "pregunta" });
  }, [c, jugando]);

  if (!c || jugando.length > 0 || c.paso === "revisando") return null;
  const terminar = () => setC(null);

  if (c.paso === "aviso") {
    const colgado = c.cierre === "colgado";
    return (
      <Dialogo
        color={NARANJA}
        titulo={
          colgado
            ? traducir("{nombre} se quedó colgado", { nombre: c.nombre })
            : traducir("{nombre} se ha cerrado de forma inesperada", { nombre: c.nombre })
        }
        subtitulo={colgado ? traducir("Dejó de responder y se cerró") : traducir("El juego se ha caído (crasheo)")}
        alCerrar={terminar}
        pie={
          <div className="fila-botones">
            <BotonFantasma onClick={terminar}>{traducir("Ahora no")}</BotonFantasma>
            <BotonNeon
              color={NARANJA}
              onClick={() => {
                if (!(juegos ?? []).some((j) => j.id === c.id)) {
                  terminar();
                  return;
                }
                setC({ ...c, paso: "revisando", visto: false });
                void jugar(c.id);
              }}
            >
              {traducir("Abrir el juego para revisarlo")}
            </BotonNeon>
          </div>
        }
      >
        <p>
          {traducir(
            "A veces, cuando un juego se cae, la partida queda a medias o estropeada. Savevyr ha guardado cómo ha quedado (copia «Tras un cierre inesperado») y no la ha subido a la nube.",
          )}
        </p>
        <p>
          {c.anterior
            ? traducir(
                "La copia anterior se ha fijado para que no se borre. Abre el juego y mira que tu partida cargue bien: al cerrarlo, Kestrun te preguntará y, si no está bien, la restaura.",
              )
            : traducir("Abre el juego y mira que tu partida cargue bien: al cerrarlo, Kestrun te preguntará.")}
        </p>
      </Dialogo>
    );
  }

  async function restaurar() {
    if (!c?.anterior) return;
    setRestaurando(true);
    try {
      await invocar("savevyr_restaurar", { id: c.id, archivo: c.anterior });
      avisar({
        texto: traducir(
          "Partida de {nombre} restaurada a la copia anterior (la de ahora se guardó como «Antes de restaurar»)",
          { nombre: c.nombre },
        ),
        color: VERDE,
      });
      terminar();
    } catch (e) {
      avisar({ texto: textoDeError(e), color: ROJO });
    } finally {
      setRestaurando(false);
    }
  }

  return (
    <Dialogo
      color={NARANJA}
      titulo={traducir("¿Tu partida está bien?")}
      subtitulo={c.nombre}
      alCerrar={terminar}
      pie={
        <div className="fila-botones">
          {c.anterior ? (
            <BotonNeon color={ROJO} disabled={restaurando} onClick={() => void restaurar()}>
              {restaurando ? traducir("Restaurando…") : traducir("No, restaurar la copia anterior")}
            </BotonNeon>
          ) : (
            <BotonFantasma onClick={terminar}>{traducir("No está bien")}</BotonFantasma>
          )}
          <BotonNeon color={VERDE} onClick={terminar}>
            {traducir("Sí, todo bien")}
          </BotonNeon>
        </div>
      }
    >
      <p>
        {c.anterior
          ? traducir(
              "Si algo no va (no carga, falta progreso, objetos raros…), Kestrun vuelve a la copia de antes del cierre inesperado. Lo que tienes ahora se guarda antes como «Antes de restaurar», por si acaso.",
            )
          : traducir(
              "No hay ninguna copia anterior a esta en este equipo. En su ficha, en Partidas guardadas, puedes ver las copias que haya (también las de la nube).",
            )}
      </p>
    </Dialogo>
  );
}

export interface Pendiente {
  apartados: string[];
  sistema: string;
  equipo?: string | null;
  fecha?: number | null;
  mismo_sistema?: boolean;
  otra_grafica?: [string, string] | null;
}

export const APARTADOS_NUBE: { clave: string; nombre: string; marca?: boolean }[] = [
  { clave: "opciones", nombre: "Opciones, tema e idioma" },
  { clave: "hud", nombre: "HUD, mirilla y paneles" },
  { clave: "graficos", nombre: "Ajustes gráficos de los juegos" },
  { clave: "lanzar", nombre: "Opciones de lanzamiento, prioridad y afinidad" },
  { clave: "perfiles", nombre: "Perfiles por juego" },
  { clave: "juegos", nombre: "Juegos y carpetas añadidos a mano" },
  { clave: "savevyr", nombre: "Savevyr", marca: true },
  { clave: "replayvyr", nombre: "Replayvyr", marca: true },
];

export function nombreSistema(s: string): string {
  return s === "windows" ? "Windows" : s === "linux" ? "Linux" : s;
}

function esPendiente(v: unknown): v is Pendiente {
  return typeof v === "object" && v !== null && typeof (v as Pendiente).sistema === "string";
}

export function NubePendiente({ oculta }: { oculta: boolean }) {
  const { avisar, reemplazarAjustes } = usarPrincipal();
  const [registro, setRegistro] = useState<Pendiente | null>(null);
  const [marcados, setMarcados] = useState<string[]>([]);
  const [visible, setVisible] = useState(false);
  const [eligiendo, setEligiendo] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const vivo = useRef(true);
  // Asking is not only a question: with an empty cloud the native side answers by uploading this
  // PC's settings. While the welcome shows, its own recovery asks the cloud first, so the question
  // waits until the welcome is gone.
  const oculto = useRef(oculta);
  const aplazada = useRef(false);
  const preguntarRef = useRef<() => void>(() => {});

  useEffect(() => {
    oculto.current = oculta;
    if (!oculta && aplazada.current) {
      aplazada.current = false;
      preguntarRef.current();
    }
  }, [oculta]);

  useEffect(() => {
    vivo.current = true;
    const preguntar = () => {
      if (oculto.current) {
        aplazada.current = true;
        return;
      }
      invocar("configuracion_pendiente")
        .then((r) => {
          if (!vivo.current || !esPendiente(r)) return;
          const apartados = Array.isArray(r.apartados) ? r.apartados.filter((a) => typeof a === "string") : [];
          setRegistro({ ...r, apartados });
          setMarcados(apartados);
          setError(null);
          setVisible(true);
        })
        .catch(() => {});
    };
    preguntarRef.current = preguntar;
    preguntar();
    const quitar = escuchar("nube", (n) => {
      if (n?.conectada) preguntar();
    });
    window.addEventListener("nube-elegir", preguntar);
    return () => {
      vivo.current = false;
      void quitar.then((q) => q());
      window.removeEventListener("nube-elegir", preguntar);
    };
  }, []);

  if (!registro || !visible || oculta) return null;

  const sistema = nombreSistema(registro.sistema);
  const de = registro.equipo ? `${registro.equipo} (${sistema})` : sistema;
  const cuando = haceCuanto(registro.fecha ?? null).toLocaleLowerCase();
  const hayApartados = registro.apartados.length > 0;

  async function elegir(opcion: "traer" | "subir" | "horas") {
    if (eligiendo) return;
    setEligiendo(opcion);
    setError(null);
    try {
      const r = await invocar("configuracion_elegir", {
        opcion,
        apartados: opcion === "traer" ? marcados : null,
      });
      if (opcion === "traer") {
        const interfaz = r?.interfaz;
        if (typeof interfaz === "object" && interfaz !== null && !Array.isArray(interfaz)) {
          reemplazarAjustes(interfaz as Record<string, unknown>);
        }
        avisar({ texto: traducir("Configuración de tu nube recuperada. Kestrun se reinicia…"), color: VERDE });
        setTimeout(() => void invocar("reiniciar_kestrun").catch(() => {}), 2000);
      } else {
        setVisible(false);
        avisar({
          texto: opcion === "subir" ? traducir("Opciones de este equipo subidas a tu nube") : traducir("Horas juntadas con las de tu nube"),
          color: VERDE,
        });
      }
    } catch (e) {
      setError(textoDeError(e));
    } finally {
      if (vivo.current) setEligiendo(null);
    }
  }

  const boton = (opcion: "traer" | "subir" | "horas", color: string, titulo: string, texto: string, extra?: string, deshabilitado = false) => (
    <button
      type="button"
      className="opcion-nube"
      data-opcion={opcion}
      style={{ ["--acento" as string]: color }}
      disabled={eligiendo !== null || deshabilitado}
      onClick={() => void elegir(opcion)}
    >
      <strong>
        {eligiendo === opcion && <Girador tamano={12} color={color} />} {titulo}
        {extra && <span className="etiqueta-recomendado">{extra}</span>}
      </strong>
      <span>{texto}</span>
    </button>
  );

  return (
    <Dialogo
      color={AZUL}
      titulo={traducir("Ya tienes cosas en tu nube")}
      subtitulo={traducir("Opciones de {de}, guardadas: {cuando}", { de, cuando })}
      cerrarAlFondo={false}
      alCerrar={eligiendo ? undefined : () => setVisible(false)}
      pie={
        <div className="fila-botones">
          <span className="texto-tenue">{traducir("Si cierras sin elegir, te lo volverá a preguntar al abrir Kestrun.")}</span>
          <BotonFantasma disabled={eligiendo !== null} onClick={() => setVisible(false)}>
            {traducir("Ahora no")}
          </BotonFantasma>
        </div>
      }
    >
      <p>
        {traducir(
          "¿Qué hago con lo que hay en tu nube? Hasta que elijas, este equipo no sube nada. En los tres casos se juntan las horas (también las de cada personaje, Aimvyr y Benchvyr) sin perder ninguna.",
        )}
      </p>
      {hayApartados && (
        <div className="apartados-nube">
          <h4>{traducir("Qué traer a este PC")}</h4>
          {APARTADOS_NUBE.filter((a) => registro.apartados.includes(a.clave)).map((a) => (
            <Casilla
              key={a.clave}
              marcada={marcados.includes(a.clave)}
              alCambiar={(si) => setMarcados((m) => (si ? [...m, a.clave] : m.filter((x) => x !== a.clave)))}
            >
              {a.marca ? a.nombre : traducir(a.nombre)}
            </Casilla>
          ))}
          {registro.otra_grafica && marcados.includes("graficos") && (
            <p className="texto-aviso">
              {traducir("Los ajustes gráficos son de un PC con {nube}; este tiene {aqui}. Puede que aquí vayan peor o mejor de lo esperado.", {
                nube: registro.otra_grafica[0],
                aqui: registro.otra_grafica[1],
              })}
            </p>
          )}
        </div>
      )}
      <div className="opciones-nube">
        {boton(
          "traer",
          VERDE,
          traducir("Traer lo marcado"),
          registro.mismo_sistema
            ? traducir("Lo marcado se junta con lo de este equipo (lo que solo está aquí se queda); lo no marcado se queda como está aquí. Reinicia Kestrun.")
            : traducir(
                "Trae las opciones comunes y las junta con las de este equipo; las de {sistema} (HUD, rutas…) se quedan en la nube para {sistema}. Reinicia Kestrun.",
                { sistema },
              ),
          traducir("Recomendado"),
          hayApartados && marcados.length === 0,
        )}
        {boton(
          "subir",
          AZUL,
          traducir("Subir lo de este equipo"),
          traducir("Tus opciones de aquí pasan a la nube. Lo que solo esté en la nube se queda, y no se tocan las de otro sistema."),
        )}
        {boton(
          "horas",
          NARANJA,
          traducir("Solo las horas"),
          traducir("No cambia opciones ni aquí ni en la nube; desde ahora solo se sube lo que cambies en este equipo."),
        )}
      </div>
      {error && <p className="texto-aviso" style={{ color: AMARILLO }}>{error}</p>}
    </Dialogo>
  );
}
