// The fixes board: the player's games with their fault and fix counts, the games written about
// most recently, a search over the board, and one game's faults with their fixes. Everything it
// shows of the board comes through the board's commands; names other players wrote are text.
import { useCallback, useEffect, useRef, useState } from "react";
import { BotonFantasma, BotonNeon } from "../../../componentes/Botones";
import { Girador } from "../../../componentes/Girador";
import { localeFormato, traducir } from "../../../idioma";
import { urlImagen } from "../../../imagenes";
import { invocar, textoDeError } from "../../../puente";
import { DialogoApodo, DialogoFallo } from "./Dialogos";
import {
  AMARILLO,
  ROJO,
  SIN_CONEXION,
  VERDE,
  clavesDe,
  completarUltimos,
  conNumeros,
  guardarFiltro,
  juegosVisibles,
  leerFiltro,
  otrosJuegos,
  type Fallo,
  type Filtro,
  type JuegoFix,
} from "./fixvyr";
import { IconoArreglo, IconoFallo } from "./Iconos";
import { TarjetaFallo } from "./TarjetaFallo";
import "./PaginaFixvyr.css";

type Avisar = (texto: string, color: string) => void;

interface Datos {
  juegos: JuegoFix[];
  apodo: string | null;
  bloqueado: boolean;
  conectado: boolean | null;
}

type Ultimos = "sin_cargar" | "no_disponible" | JuegoFix[];

function Refrescar({ girando, alPulsar }: { girando: boolean; alPulsar: () => void }) {
  return (
    <button type="button" className={girando ? "fix-refrescar girando" : "fix-refrescar"} title={traducir("Actualizar")} onClick={alPulsar} data-actualizar="">
      ⟳
    </button>
  );
}

// A cover that cannot be loaded gives way to the name's first letter, as in the library.
function Portada({ juego }: { juego: JuegoFix }) {
  const [rota, setRota] = useState(false);
  if (!juego.portada || rota) return <span className="fix-sin-portada">{juego.nombre.slice(0, 1)}</span>;
  return <img src={urlImagen(juego.portada, true)} alt="" loading="lazy" onError={() => setRota(true)} />;
}

function PortadaChica({ portada }: { portada?: string | null }) {
  const [rota, setRota] = useState(false);
  if (!portada || rota) return null;
  return <img className="fix-portada-chica" src={urlImagen(portada, true)} alt="" onError={() => setRota(true)} />;
}

function Mosaico({ juegos, alAbrir }: { juegos: JuegoFix[]; alAbrir: (j: JuegoFix) => void }) {
  return (
    <div className="fix-mosaico">
      {juegos.map((j) => (
        <button key={j.clave} type="button" className="fix-juego" title={j.nombre} onClick={() => alAbrir(j)} data-fix-juego={j.clave}>
          <div className="fix-portada">
            <Portada juego={j} />
            {j.fallos > 0 && (
              <span className="fix-insignias">
                <span style={{ background: ROJO }} data-fallos="">
                  <IconoFallo /> {j.fallos}
                </span>
                <span style={{ background: VERDE }} data-arreglos="">
                  <IconoArreglo /> {j.arreglos}
                </span>
              </span>
            )}
          </div>
          <span className="fix-nombre">{j.nombre}</span>
        </button>
      ))}
    </div>
  );
}

function VistaJuego({
  juego,
  conectado,
  puerta,
  alVolver,
  alContar,
  alAvisar,
}: {
  juego: JuegoFix;
  conectado: boolean | null;
  puerta: (accion: () => void) => void;
  alVolver: () => void;
  alContar: (fallos: number, arreglos: number) => void;
  alAvisar: Avisar;
}) {
  const [fallos, setFallos] = useState<Fallo[] | null>(null);
  const [error, setError] = useState(false);
  const [cargando, setCargando] = useState(true);
  const [dialogo, setDialogo] = useState<{ fallo: Fallo | null } | null>(null);
  const [vuelta, setVuelta] = useState(0);
  const contar = useRef(alContar);
  contar.current = alContar;
  const recargar = useCallback(() => setVuelta((n) => n + 1), []);
  useEffect(() => {
    let vivo = true;
    setCargando(true);
    invocar("fixvyr_juego", { clave: juego.clave, claves: clavesDe(juego) }).then(
      (r) => {
        if (!vivo) return;
        const lista = (Array.isArray(r) ? r : []) as Fallo[];
        setFallos(lista);
        setError(false);
        setCargando(false);
        contar.current(lista.length, lista.reduce((n, f) => n + (f.arreglos?.length ?? 0), 0));
      },
      (e) => {
        if (!vivo) return;
        setError(true);
        setCargando(false);
        alAvisar(textoDeError(e), ROJO);
      },
    );
    return () => {
      vivo = false;
    };
  }, [juego.clave, vuelta]);

  let cuerpo;
  if (fallos === null && error)
    cuerpo = (
      <div className="fix-vacio">
        <p>{traducir("No se han podido cargar los fallos de este juego.")}</p>
        <BotonFantasma onClick={recargar}>{traducir("Reintentar")}</BotonFantasma>
      </div>
    );
  else if (fallos === null)
    cuerpo = (
      <div className="centrado">
        <Girador color={AMARILLO} />
      </div>
    );
  else if (fallos.length === 0)
    cuerpo = <p className="fix-vacio">{traducir("Nadie ha escrito fallos de este juego todavía. Si te pasa algo, cuéntalo el primero.")}</p>;
  else
    cuerpo = fallos.map((f) => (
      <TarjetaFallo key={`${f.id}-${vuelta}`} f={f} alCambio={recargar} alEditar={() => setDialogo({ fallo: f })} puerta={puerta} alAvisar={alAvisar} />
    ));
  return (
    <div className="fix-vista-juego" data-vista-juego={juego.clave}>
      <header className="fix-cabecera-juego">
        <BotonFantasma onClick={alVolver} data-volver="">
          ← {traducir("Volver")}
        </BotonFantasma>
        <PortadaChica portada={juego.portada} />
        <h3>{juego.nombre}</h3>
        <Refrescar girando={cargando} alPulsar={recargar} />
        <BotonNeon color={ROJO} disabled={conectado !== true} onClick={() => puerta(() => setDialogo({ fallo: null }))} data-nuevo-fallo="">
          {traducir("Nuevo fallo")}
        </BotonNeon>
      </header>
      {cuerpo}
      {dialogo && (
        <DialogoFallo
          juego={juego.nombre}
          fallo={dialogo.fallo}
          alCerrar={() => setDialogo(null)}
          alGuardado={() => {
            setDialogo(null);
            recargar();
          }}
          alAvisar={alAvisar}
        />
      )}
    </div>
  );
}

export default function PaginaFixvyr({
  alAvisar,
  abrir = null,
  alUsado,
}: {
  clave?: string;
  titulo?: string;
  alAvisar?: Avisar;
  abrir?: JuegoFix | null;
  alUsado?: () => void;
}) {
  const avisar = useCallback<Avisar>((t, c) => alAvisar?.(t, c), [alAvisar]);
  const [datos, setDatos] = useState<Datos | null>(null);
  const datosRef = useRef<Datos | null>(null);
  datosRef.current = datos;
  const [cargando, setCargando] = useState(false);
  const [filtro, setFiltro] = useState<Filtro>(leerFiltro);
  const [busqueda, setBusqueda] = useState("");
  const [soloConFallos, setSoloConFallos] = useState(false);
  const [abierto, setAbierto] = useState<JuegoFix | null>(abrir);
  const [ultimos, setUltimos] = useState<Ultimos>("sin_cargar");
  const [resultados, setResultados] = useState<JuegoFix[]>([]);
  const [dialogoApodo, setDialogoApodo] = useState<{ despues?: () => void } | null>(null);

  // A game handed in by a game card opens at once, also while the page is already shown.
  useEffect(() => {
    if (!abrir) return;
    setAbierto(abrir);
    alUsado?.();
  }, [abrir]);

  const cargar = useCallback(async () => {
    setCargando(true);
    setUltimos((u) => (u === "no_disponible" ? u : "sin_cargar"));
    const antes = datosRef.current;
    let juegos: JuegoFix[];
    try {
      const r = (await invocar("fixvyr_inicio")) as { juegos?: JuegoFix[] };
      const conocidos = new Map((antes?.juegos ?? []).map((j) => [j.clave, j]));
      juegos = (r.juegos ?? []).map((j) => {
        const c = conocidos.get(j.clave);
        return c ? { ...j, fallos: c.fallos, arreglos: c.arreglos } : j;
      });
    } catch (e) {
      setDatos({ juegos: antes?.juegos ?? [], apodo: null, bloqueado: false, conectado: false });
      avisar(textoDeError(e), ROJO);
      setCargando(false);
      return;
    }
    setDatos({ juegos, apodo: antes?.apodo ?? null, bloqueado: antes?.bloqueado ?? false, conectado: antes?.conectado ?? null });
    try {
      const n = await invocar("fixvyr_numeros", { claves: juegos.flatMap(clavesDe) });
      const nuevos: Datos = { juegos: conNumeros(juegos, n.numeros), apodo: n.apodo ?? null, bloqueado: n.bloqueado, conectado: n.conectado };
      setDatos(nuevos);
      if (n.conectado && !n.bloqueado)
        invocar("fixvyr_apodo_sincronizar").then(
          (s) => {
            if (s.apodo) setDatos((d) => (d ? { ...d, apodo: s.apodo ?? null } : d));
            if (s.aviso) avisar(s.aviso, ROJO);
          },
          () => undefined,
        );
    } catch (e) {
      avisar(textoDeError(e), ROJO);
    }
    setCargando(false);
  }, [avisar]);

  useEffect(() => {
    void cargar();
  }, [cargar]);

  const conectado = datos?.conectado ?? null;

  // Search the board 600 ms after the last change; a new change cancels the pending search.
  useEffect(() => {
    const texto = busqueda.trim();
    if (texto.length < 3 || conectado !== true || filtro === "ultimos") {
      setResultados([]);
      return;
    }
    let vivo = true;
    const t = setTimeout(() => {
      invocar("fixvyr_buscar", { texto }).then(
        (r) => vivo && setResultados(Array.isArray(r) ? (r as JuegoFix[]) : []),
        () => vivo && setResultados([]),
      );
    }, 600);
    return () => {
      vivo = false;
      clearTimeout(t);
    };
  }, [busqueda, conectado, filtro]);

  // The latest list, asked once per load.
  useEffect(() => {
    if (filtro !== "ultimos" || ultimos !== "sin_cargar" || conectado === null) return;
    if (conectado === false) return setFiltro("instalados");
    let vivo = true;
    invocar("fixvyr_ultimos").then(
      (r) => {
        if (!vivo) return;
        if (r === null) {
          setUltimos("no_disponible");
          setFiltro("instalados");
          avisar(traducir("«Lo último escrito» aún no está disponible. Prueba más adelante"), AMARILLO);
        } else setUltimos(r.map((u) => ({ ...u, instalado: false })));
      },
      (e) => {
        if (!vivo) return;
        setFiltro("instalados");
        avisar(textoDeError(e), ROJO);
      },
    );
    return () => {
      vivo = false;
    };
  }, [filtro, ultimos, conectado, avisar]);

  const puerta = (accion: () => void) => {
    if (!datos || datos.conectado === null) return avisar(traducir("Cargando Fixvyr…"), AMARILLO);
    if (!datos.conectado) return avisar(traducir(SIN_CONEXION), ROJO);
    if (datos.bloqueado) return avisar(traducir("Tu apodo está bloqueado en Fixvyr"), ROJO);
    if (datos.apodo) return accion();
    setDialogoApodo({ despues: accion });
  };

  const elegir = (f: Filtro) => {
    setFiltro(f);
    guardarFiltro(f);
  };

  const contar = (clave: string) => (fallos: number, arreglos: number) =>
    setDatos((d) => (d ? { ...d, juegos: d.juegos.map((j) => (j.clave === clave ? { ...j, fallos, arreglos } : j)) } : d));

  if (datos === null)
    return (
      <div className="pagina-fix centrado">
        <Girador color={AMARILLO} />
        <p>{traducir("Cargando Fixvyr…")}</p>
      </div>
    );

  const dialogo = dialogoApodo && (
    <DialogoApodo
      apodo={datos.apodo}
      alCerrar={() => setDialogoApodo(null)}
      alGuardado={(apodo) => {
        setDatos((d) => (d ? { ...d, apodo } : d));
        const despues = dialogoApodo.despues;
        setDialogoApodo(null);
        despues?.();
      }}
    />
  );

  if (abierto)
    return (
      <div className="pagina-fix">
        <VistaJuego juego={abierto} conectado={conectado} puerta={puerta} alVolver={() => setAbierto(null)} alContar={contar(abierto.clave)} alAvisar={avisar} />
        {dialogo}
      </div>
    );

  const instalados = datos.juegos.filter((j) => j.instalado).length;
  const ofrecerUltimos = ultimos !== "no_disponible" && conectado === true;
  const locale = localeFormato();
  let vista;
  if (filtro === "ultimos") {
    if (ultimos === "sin_cargar" || ultimos === "no_disponible")
      vista = (
        <div className="centrado">
          <Girador color={AMARILLO} />
        </div>
      );
    else {
      const lista = completarUltimos(ultimos, datos.juegos, busqueda);
      vista = lista.length === 0 ? <p className="fix-vacio">{traducir("Aún no hay nada escrito.")}</p> : <Mosaico juegos={lista} alAbrir={setAbierto} />;
    }
  } else {
    const lista = juegosVisibles(datos.juegos, filtro, soloConFallos, busqueda, locale);
    const otros = otrosJuegos(resultados, datos.juegos).map((r) => ({ ...r, instalado: false, portada: null, tienda: null }));
    vista = (
      <>
        {lista.length === 0 ? (
          <p className="fix-vacio">{datos.juegos.length > 0 ? traducir("Ningún juego coincide con los filtros.") : traducir("Aún no hay juegos en tu biblioteca.")}</p>
        ) : (
          <Mosaico juegos={lista} alAbrir={setAbierto} />
        )}
        {otros.length > 0 && (
          <section data-otros-juegos="">
            <h4 className="fix-subtitulo">{traducir("Otros juegos con fallos en Fixvyr")}</h4>
            <Mosaico juegos={otros} alAbrir={setAbierto} />
          </section>
        )}
      </>
    );
  }
  const pestana = (f: Filtro, texto: string) => (
    <button type="button" className={filtro === f ? "fix-pestana elegida" : "fix-pestana"} aria-pressed={filtro === f} onClick={() => elegir(f)} data-filtro={f}>
      {texto}
    </button>
  );
  return (
    <div className="pagina-fix">
      <div className="fix-barra">
        <div className="fix-pestanas">
          {pestana("instalados", `${traducir("Instalados")} ${instalados}`)}
          {pestana("todos", `${traducir("Todos tus juegos")} ${datos.juegos.length}`)}
          {ofrecerUltimos && pestana("ultimos", traducir("Lo último escrito"))}
        </div>
        <input className="fix-campo fix-buscar" value={busqueda} placeholder={traducir("Buscar juego")} onChange={(e) => setBusqueda(e.target.value)} data-buscar="" />
        <label className="fix-casilla">
          <input type="checkbox" checked={soloConFallos} onChange={(e) => setSoloConFallos(e.target.checked)} />
          {traducir("Solo con fallos")}
        </label>
        <BotonFantasma
          disabled={conectado !== true || datos.bloqueado}
          title={datos.apodo ? traducir("Cambiar tu apodo") : traducir("Para escribir fallos y arreglos hace falta un apodo")}
          onClick={() => setDialogoApodo({})}
          data-boton-apodo=""
        >
          {datos.apodo ? traducir("Tu apodo: {apodo}", { apodo: datos.apodo }) : traducir("Poner apodo")}
        </BotonFantasma>
        <Refrescar girando={cargando} alPulsar={() => void cargar()} />
      </div>
      {conectado === false && <p className="fix-error" data-sin-conexion="">{traducir(SIN_CONEXION)}</p>}
      {vista}
      {dialogo}
    </div>
  );
}
