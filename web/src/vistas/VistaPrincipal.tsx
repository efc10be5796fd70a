// The main window's view: sidebar, title bar, banners, header, the current page, and the
// dialogs, notices and native events that belong to the whole window.
import { Suspense, lazy, useCallback, useEffect, useMemo, useReducer, useRef, useState, useSyncExternalStore } from "react";
import { CIAN, ROJO } from "../avisos";
import { DialogoChinoTradicional } from "../componentes/DialogoChinoTradicional";
import { hayDialogoAbierto, suscribirDialogos } from "../dialogos";
import { chinoTradicionalSinElegir, traducir } from "../idioma";
import { PAGINAS, esPaginaBiblioteca, paginaEfectiva } from "../menu";
import { dentroDeLaApp, invocar, minimizarVentana, textoDeError } from "../puente";
import { tiendaInfo } from "../tiendas";
import { AvisoGrandes, ComprobacionCierre, NubePendiente } from "./AvisosPartidas";
import { BarraLateral } from "./BarraLateral";
import { AvisoActualizacion, usarBuscarNovedades } from "./AvisoActualizacion";
import { AvisoSensores } from "./sensores/AvisoSensores";
import { BordesVentana, ControlesVentana } from "./BarraTitulo";
import { cambiosHud, guardarCambiosHud, olvidarCambiosHud } from "./cambiosHud";
import { AvisoActual, usarColaAvisos } from "./ColaAvisos";
import { Contexto, cuentasTiendas, type ContextoPrincipal, type Juego } from "./contexto";
import { Banner, BannerGpu, DialogoPermisoFps, DialogoPotato, DialogoSalirHud } from "./DialogosPrincipal";
import { CabeceraBiblioteca } from "./CabeceraBiblioteca";
import { PaginaBiblioteca, segundosJugados, ultimaPartida } from "./PaginaBiblioteca";
import { FichaJuego } from "./FichaJuego";
import type { JuegoFix } from "./paginas/fixvyr/fixvyr";
import { DialogoPreguntas } from "./personajes/DialogoPreguntas";
import { copiaAntesDeJugar, PreguntaNube, type DecisionNube } from "./PreguntaNube";
import { usarTiradas } from "./cajaSuerte";
import { PreguntaDescubierto } from "./PreguntaDescubierto";
import { ChatAcoplado } from "./chats/ChatAcoplado";
import { usarChatVentana } from "./chats/usarChatVentana";
import { ModoMando } from "./ModoMando";
import { PaginaActual } from "./PaginaActual";
import { usarArranquePrincipal } from "./arranquePrincipal";
import { primeraListaLlegada, tomarPrimeraLista } from "./primeraLista";
import { usarAjustesVentana } from "./usarAjustesVentana";
import { usarPaginaBiblioteca } from "./usarPaginaBiblioteca";
import { VENTANA_INICIAL, cambiarEstadoVentana } from "./ventanaPrincipal";
import "./VistaPrincipal.css";

// Only what the first view draws loads before its first paint; the rest comes when first shown.
const cargarOpciones = () => import("./Opciones");
const Opciones = lazy(() => cargarOpciones().then((m) => ({ default: m.Opciones })));
const Bienvenida = lazy(() => import("./Bienvenida"));
const Tour = lazy(() => import("./Tour"));
const CajaSuerte = lazy(() => import("./CajaSuerte"));
const PartidasJuego = lazy(() => import("./paginas/PartidasJuego").then((m) => ({ default: m.PartidasJuego })));


function esJuego(v: unknown): v is Juego {
  return typeof v === "object" && v !== null && typeof (v as Juego).id === "string" && typeof (v as Juego).nombre === "string";
}


export function VistaPrincipal() {
  const { ajustes, ajustesRef, cambiarAjustes, reemplazarAjustes, vueltaIdioma } = usarAjustesVentana();
  const [pantalla, setPantalla] = useState("biblioteca");
  const [tienda, setTienda] = useState<string | null>(null);
  const [primera] = useState(primeraListaLlegada);
  const [juegos, setJuegos] = useState<Juego[] | null>(() => primera?.lista.filter(esJuego) ?? null);
  // The first render drew the fresh list that came while the page loaded: the start's load has
  // it. Drawn from the saved list, the start's load still brings the fresh one.
  const primeraPuesta = useRef(primera !== null && !primera.guardada);
  const { hayAvisos, primero, avisar, avisarTexto, quitar } = usarColaAvisos();
  const [ventana, cambiarVentana] = useReducer(cambiarEstadoVentana, VENTANA_INICIAL);
  const { opciones, bienvenida, tour, modoMando, potato, permisoFps, salida, cajaAbierta, fichaDe, partidasDe, preguntaNube } = ventana;
  const dialogoAbierto = useSyncExternalStore(suscribirDialogos, hayDialogoAbierto, hayDialogoAbierto);

  const juegosRef = useRef(juegos);
  juegosRef.current = juegos;
  const pantallaRef = useRef(pantalla);
  pantallaRef.current = pantalla;
  const minimizadoAlJugar = useRef(false);

  // Options opens at once although it is not part of the first load: fetched once the first view
  // has painted and the page has a moment.
  useEffect(() => {
    const t = setTimeout(() => {
      void cargarOpciones().catch(() => {});
    }, 1500);
    return () => clearTimeout(t);
  }, []);

  const irA = useCallback((pagina: string, tiendaNueva: string | null = null) => {
    if (pantallaRef.current === "hud" && pagina !== "hud") {
      const c = cambiosHud();
      if (c.mirilla || c.hud) {
        cambiarVentana({ salida: { pagina, tienda: tiendaNueva, ...c } });
        return;
      }
    }
    setPantalla(pagina);
    setTienda(tiendaNueva);
  }, []);

  const cargarJuegos = useCallback(() => {
    if (primeraPuesta.current) {
      primeraPuesta.current = false;
      return Promise.resolve();
    }
    return (tomarPrimeraLista() ?? invocar("listar_juegos"))
      .then((l) => {
        if (Array.isArray(l)) setJuegos(l.filter(esJuego));
      })
      .catch((e) => avisar({ texto: textoDeError(e), color: ROJO }));
  }, [avisar]);

  const jugar = useCallback(
    async (id: string) => {
      const remota = await copiaAntesDeJugar(id);
      if (remota) {
        const nombre = juegosRef.current?.find((j) => j.id === id)?.nombre ?? "";
        const decision = await new Promise<DecisionNube>((resolver) =>
          cambiarVentana({
            preguntaNube: {
              nombre,
              remota,
              alDecidir: (d) => {
                cambiarVentana({ preguntaNube: null });
                resolver(d);
              },
            },
          }),
        );
        if (decision === "cancelar") return false;
        if (decision === "restaurar") {
          try {
            await invocar("nube_restaurar", { id });
          } catch (e) {
            // The game does not start over saves the user wanted replaced.
            avisar({ texto: textoDeError(e), color: ROJO });
            return false;
          }
          avisar({ texto: traducir("Partida de {nombre} restaurada", { nombre }), color: CIAN });
        }
      }
      try {
        await invocar("lanzar_juego", { id });
      } catch (e) {
        avisar({ texto: textoDeError(e), color: ROJO });
        return false;
      }
      if (ajustesRef.current.minimizarAlJugar) {
        minimizadoAlJugar.current = true;
        setTimeout(() => void minimizarVentana(), 1200);
      }
      return true;
    },
    [avisar],
  );

  const quitarJuego = useCallback((id: string) => setJuegos((l) => (l ? l.filter((j) => j.id !== id) : l)), []);

  // Every page change reaches the fault report.
  const efectiva = paginaEfectiva(pantalla);
  useEffect(() => {
    window.__PANTALLA__ = pantalla;
    void invocar("fallo_pantalla", { pantalla }).catch(() => {});
  }, [pantalla]);

  // Memory goes back when the view stops being light and when the gamepad mode closes.
  const ligera = modoMando || esPaginaBiblioteca(efectiva);
  const antes = useRef({ ligera, modoMando });
  useEffect(() => {
    const a = antes.current;
    if ((a.ligera && !ligera) || (a.modoMando && !modoMando)) void invocar("memoria_soltar").catch(() => {});
    antes.current = { ligera, modoMando };
  }, [ligera, modoMando]);

  const { version, errorVuelta, ts, remoto, cerrarRemoto, gpu, chat, cargados, jugando } = usarArranquePrincipal({
    avisar,
    cargarJuegos,
    irA,
    ventana: cambiarVentana,
    ajustesRef,
    juegosRef,
    pantallaRef,
    minimizadoAlJugar,
  });
  const { abrirChat, desconectarChat } = usarChatVentana({
    chat,
    pantalla,
    pantallaRef,
    // Native chat windows hide while something of the page must show over them.
    tapado: modoMando || (pantalla === "chat" && chat.abierto && (dialogoAbierto || hayAvisos || bienvenida || tour)),
    irA,
    avisar,
  });
  const { buscando, buscar: buscarNovedades } = usarBuscarNovedades(avisar);

  const biblioteca = usarPaginaBiblioteca({ juegos, efectiva, tienda, ajustes, cargarJuegos, avisar });
  const { datos: datosBiblioteca, lista, ocultas } = biblioteca;
  const [tiradas, setTiradas] = usarTiradas();
  const [fixAbrir, setFixAbrir] = useState<JuegoFix | null>(null);
  const juegoFicha = fichaDe === null ? undefined : juegos?.find((j) => j.id === fichaDe);
  const { instalados, totales } = useMemo(
    () => cuentasTiendas(juegos, ocultas, (t) => tiendaInfo(t).consola),
    [juegos, ocultas],
  );
  const todas = useMemo(() => cuentasTiendas(juegos, [], (t) => tiendaInfo(t).consola), [juegos]);
  const numInstalados = Object.values(instalados).reduce((a, b) => a + b, 0);
  const instaladosJuegos = useMemo(
    () => (juegos === null ? null : juegos.filter((j) => j.instalado || tiendaInfo(j.tienda).consola)),
    [juegos],
  );

  const contexto: ContextoPrincipal = {
    ajustes,
    cambiarAjustes,
    reemplazarAjustes,
    irA,
    avisar,
    pantalla,
    juegos,
    jugando,
    jugar,
    quitarJuego,
    recargarBiblioteca: cargarJuegos,
  };

  const juegoPartidas = partidasDe === null ? undefined : juegos?.find((j) => j.id === partidasDe);

  const pagina = PAGINAS[efectiva];
  const esBiblioteca = esPaginaBiblioteca(efectiva);
  const titulo =
    efectiva === "biblioteca" && tienda ? tiendaInfo(tienda).nombre : pagina.marca ? pagina.titulo : traducir(pagina.titulo);

  return (
    <Contexto.Provider value={contexto}>
      <div className={`vista-principal${modoMando ? " con-modo-mando" : ""}`}>
        <div className="fondo-decorado" aria-hidden="true" />
        <BordesVentana />
        <BarraLateral
          version={version}
          pantalla={efectiva}
          tienda={tienda}
          ordenTiendas={ajustes.ordenTiendas}
          instalados={instalados}
          totales={totales}
          numInstalados={numInstalados}
          ts={ts}
          chatAbierto={efectiva === "chat"}
          chatsConectados={cargados.length}
          tiradas={cajaAbierta ? null : tiradas}
          menuOculto={ajustes.menuOculto ?? []}
          vyrsArriba={ajustes.vyrsArriba === true}
          ordenVyrs={ajustes.ordenVyrs}
          irA={irA}
          abrirOpciones={() => cambiarVentana({ opciones: true })}
          abrirChat={abrirChat}
          desconectarChat={() => void desconectarChat()}
          abrirPotato={(plus) => cambiarVentana({ potato: { plus } })}
          abrirCaja={() => cambiarVentana({ cajaAbierta: true })}
          abrirModoMando={() => cambiarVentana({ modoMando: true })}
        />
        <div className="columna-principal">
          <div className="barra-titulo region-arrastre">
            {!dentroDeLaApp() && <span className="insignia-previa">{traducir("Vista previa")}</span>}
            <span className="espaciador" />
            <AvisoActualizacion avisar={avisar} />
            <AvisoSensores oculta={bienvenida || tour} />
            <AvisoGrandes />
            <ComprobacionCierre />
            <NubePendiente oculta={bienvenida} />
            <ControlesVentana buscando={buscando} alActualizar={() => void buscarNovedades()} />
          </div>
          {remoto && (
            <Banner
              texto={remoto.texto}
              color={remoto.color}
              alCerrar={cerrarRemoto}
            />
          )}
          <BannerGpu marca={gpu} />
          <header className="cabecera-pagina region-arrastre">
            <h1 className="titulo-pagina">{titulo}</h1>
            {esBiblioteca ? (
              <>
                {lista !== null && <span className="cuenta-pagina">{lista.length}</span>}
                <span className="espaciador" />
                <CabeceraBiblioteca
                  tiendas={biblioteca.tiendasFiltro}
                  tienda={tienda}
                  alTienda={(t) => irA("biblioteca", t)}
                  orden={biblioteca.orden}
                  alOrden={(o) => cambiarAjustes({ ordenBiblioteca: o })}
                  vista={biblioteca.vista}
                  alVista={(v) => cambiarAjustes({ vistaBiblioteca: v })}
                  filtroRequisitos={biblioteca.filtroRequisitos}
                  alFiltroRequisitos={biblioteca.setFiltroRequisitos}
                  escaneo={datosBiblioteca.escaneo}
                  anadiendo={datosBiblioteca.anadiendo}
                  buscarJuegos={() => void datosBiblioteca.buscarJuegos()}
                  anadirJuego={() => void datosBiblioteca.anadirJuego()}
                  dudosos={biblioteca.dudosos.ids.length}
                  ocultarDudosos={biblioteca.ocultarDudosos}
                  alOcultarDudosos={biblioteca.setOcultarDudosos}
                />
                <input
                  id="buscar-juegos"
                  className="campo-texto campo-buscar"
                  value={biblioteca.busqueda}
                  placeholder={traducir("Buscar un juego… (Ctrl+F)")}
                  onChange={(e) => biblioteca.setBusqueda(e.target.value)}
                />
              </>
            ) : (
              pagina.subtitulo && <p className="subtitulo-pagina">{traducir(pagina.subtitulo)}</p>
            )}
          </header>
          <main className={`contenido${efectiva === "chat" ? " contenido-chat" : ""}`}>
            {esBiblioteca && (
              <PaginaBiblioteca
                juegos={lista}
                jugar={(id) => void jugar(id)}
                vista={biblioteca.vista}
                propias={datosBiblioteca.propias}
                elegirPortada={(id) => void datosBiblioteca.elegirPortada(id)}
                quitarPortada={(id) => void datosBiblioteca.quitarPortada(id)}
                halladas={datosBiblioteca.halladas}
                verFicha={(id) => cambiarVentana({ fichaDe: id })}
                jugando={jugando}
                niveles={biblioteca.niveles}
                gamePass={biblioteca.gamePass}
                iconos={datosBiblioteca.iconos}
                fechas={biblioteca.fechas}
              />
            )}
            {juegoFicha && (
              <FichaJuego
                juego={juegoFicha}
                jugando={jugando.includes(juegoFicha.id)}
                segundos={segundosJugados(juegoFicha, datosBiblioteca.horas)}
                ultima={ultimaPartida(juegoFicha, datosBiblioteca.horas)}
                alCerrar={() => cambiarVentana({ fichaDe: null })}
                alFixvyr={(j) => {
                  setFixAbrir(j);
                  cambiarVentana({ fichaDe: null });
                  irA("fix");
                }}
              />
            )}
            <DialogoPreguntas oculta={bienvenida || tour} />
            {efectiva === "chat" && <ChatAcoplado />}
            <PaginaActual
              key={vueltaIdioma}
              efectiva={efectiva}
              titulo={titulo}
              juegos={juegos}
              jugando={jugando}
              horas={datosBiblioteca.horas}
              errorVuelta={errorVuelta}
              alAbrirPartidas={(id) => cambiarVentana({ partidasDe: id })}
              alAbrirFicha={(id) => cambiarVentana({ fichaDe: id })}
              alAvisar={avisarTexto}
              alJugar={(id) => void jugar(id)}
              alRecargar={() => void cargarJuegos()}
              fixAbrir={fixAbrir}
              alFixUsado={() => setFixAbrir(null)}
              alIr={irA}
            />
          </main>
        </div>

        {modoMando && <ModoMando alCerrar={() => cambiarVentana({ modoMando: false })} />}
        <PreguntaDescubierto alAvisar={(texto) => avisar({ texto, color: ROJO })} alAnadido={() => void cargarJuegos()} />
        {cajaAbierta && juegos !== null && (
          <Suspense fallback={null}>
            <CajaSuerte
              juegos={juegos}
              alCerrar={() => cambiarVentana({ cajaAbierta: false })}
              alJugar={(id) => {
                cambiarVentana({ cajaAbierta: false });
                void jugar(id);
              }}
              alCambiarTiradas={setTiradas}
            />
          </Suspense>
        )}
        {juegoPartidas && (
          <Suspense fallback={null}>
            <PartidasJuego
              key={juegoPartidas.id}
              id={juegoPartidas.id}
              nombre={juegoPartidas.nombre}
              alCerrar={() => cambiarVentana({ partidasDe: null })}
              alAvisar={avisarTexto}
            />
          </Suspense>
        )}
        {opciones && (
          <Suspense fallback={null}>
            <Opciones
              instalados={instalados}
              totales={todas.totales}
              alCerrar={() => {
                cambiarVentana({ opciones: false });
                // A page that shows what Options decides (the Aimvyr page's sharing status) reads it again.
                window.dispatchEvent(new Event("opciones-cerradas"));
              }}
            />
          </Suspense>
        )}
        {bienvenida && (
          <Suspense fallback={null}>
            <Bienvenida
              juegos={instaladosJuegos}
              alTerminar={(resultado) => {
                cambiarVentana(resultado === "recuperada" ? { bienvenida: false } : { bienvenida: false, tour: true });
              }}
            />
          </Suspense>
        )}
        {tour && !bienvenida && (
          <Suspense fallback={null}>
            <Tour
              alCerrar={() => {
                cambiarVentana({ tour: false });
                irA("biblioteca");
              }}
            />
          </Suspense>
        )}
        {potato && <DialogoPotato plus={potato.plus} alCerrar={() => cambiarVentana({ potato: null })} avisar={avisar} />}
        {permisoFps && <DialogoPermisoFps alCerrar={() => cambiarVentana({ permisoFps: false })} avisar={avisar} />}
        {salida && (
          <DialogoSalirHud
            mirilla={salida.mirilla}
            hud={salida.hud}
            alCerrar={() => cambiarVentana({ salida: null })}
            alSalir={() => {
              olvidarCambiosHud();
              cambiarVentana({ salida: null });
              setPantalla(salida.pagina);
              setTienda(salida.tienda);
            }}
            alGuardar={() => {
              void guardarCambiosHud().then((bien) => {
                cambiarVentana({ salida: null });
                if (!bien) return;
                olvidarCambiosHud();
                setPantalla(salida.pagina);
                setTienda(salida.tienda);
              });
            }}
          />
        )}
        {preguntaNube && <PreguntaNube {...preguntaNube} />}
        {chinoTradicionalSinElegir(ajustes.idioma) && <DialogoChinoTradicional alElegir={(idioma) => cambiarAjustes({ idioma })} />}
        <AvisoActual aviso={primero} alUsar={quitar} />
      </div>
    </Contexto.Provider>
  );
}
