// TVvyr: the PC's picture on the television, through the TV's browser or a Chromecast. Everything
// goes through the tvvyr_ commands; the page keeps itself current by polling.
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { Dialogo } from "../../../componentes/Dialogo";
import { Girador } from "../../../componentes/Girador";
import type { EquipoCast, EstadoCast, EstadoTvWeb } from "../../../formas.gen";
import { traducir, traducirPlural } from "../../../idioma";
import { esLinux } from "../../../plataforma";
import { invocar, textoDeError } from "../../../puente";
import { DialogoSugerencias } from "../../BarraTitulo";
import { Aviso, Boton, COLOR_TV, DejarPasar, Qr } from "./piezas";
import {
  AMBAR,
  CADA_CAST_MS,
  CADA_WEB_MS,
  CALIDADES,
  GRIS,
  NARANJA,
  ROJO,
  SONIDOS,
  VERDE,
  elegirTrasBusqueda,
  espectadores,
  esReciente,
  lineaCodificador,
  lineaConexion,
  lineaWeb,
  reiniciaTrasGuardar,
  sinEsquema,
  textoFase,
} from "./tvvyr";
import "./PaginaTvvyr.css";

type Ajustes = Record<string, unknown> & {
  calidad_web?: string;
  sonido_web?: string;
  monitor_web?: string;
  codigo_web?: string;
  cast?: EquipoCast | null;
  aviso_version?: string;
};

type Comentario = "problema" | "sugerencia";

// Asks for a report or an idea with the application's own suggestions dialog.
function BotonesComentario({ abrir, clase = "", children }: { abrir: (tipo: Comentario) => void; clase?: string; children?: ReactNode }) {
  return (
    <div className={`tv-fila tv-botones ${clase}`.trim()}>
      <Boton color={AMBAR} onClick={() => abrir("problema")}>
        {traducir("Avisar de un fallo")}
      </Boton>
      <Boton color={AMBAR} onClick={() => abrir("sugerencia")}>
        {traducir("Proponer una mejora")}
      </Boton>
      {children}
    </div>
  );
}

function Seccion({ titulo, texto, nota, notaColor, boton, children }: { titulo: string; texto: string; nota?: string; notaColor?: string; boton?: ReactNode; children?: ReactNode }) {
  return (
    <section className="tv-seccion">
      <div className="tv-seccion-cabecera">
        <div>
          <h3>{titulo}</h3>
          <p>{texto}</p>
          {nota && <p style={{ color: notaColor }}>{nota}</p>}
        </div>
        {boton}
      </div>
      {children}
    </section>
  );
}

function Selector({ valores, actual, desactivado, alElegir }: { valores: readonly [string, string][]; actual: string; desactivado: boolean; alElegir: (v: string) => void }) {
  return (
    <div className="tv-selector" role="group">
      {valores.map(([v, etiqueta]) => (
        <Boton key={v} lleno={v === actual} desactivado={desactivado} onClick={() => alElegir(v)}>
          {etiqueta}
        </Boton>
      ))}
    </div>
  );
}

export default function PaginaTvvyr() {
  const [ajustes, setAjustes] = useState<Ajustes | null>(null);
  const [error, setError] = useState("");
  const [web, setWeb] = useState<EstadoTvWeb | null>(null);
  const [webOcupada, setWebOcupada] = useState(false);
  const [cast, setCast] = useState<EstadoCast | null>(null);
  const [equipos, setEquipos] = useState<EquipoCast[] | null>(null);
  const horaBusqueda = useRef(0);
  const [buscandoCast, setBuscandoCast] = useState(false);
  const [elegido, setElegido] = useState("");
  const [castOcupado, setCastOcupado] = useState(false);
  const [monitores, setMonitores] = useState<{ id: string; nombre: string }[]>([]);
  const [cambiandoCodigo, setCambiandoCodigo] = useState(false);
  const [avisoVersion, setAvisoVersion] = useState(false);
  const [comentario, setComentario] = useState<Comentario | null>(null);
  const fallo = useCallback((e: unknown) => setError(textoDeError(e)), []);

  const leerWeb = useCallback(() => {
    invocar("tvvyr_web_estado").then(setWeb, () => {});
  }, []);
  useEffect(() => {
    invocar("tvvyr_estado").then((r) => {
      setAjustes(r.ajustes as Ajustes);
      // The notice comes once per version: until this one's has been closed.
      if ((r.ajustes as Ajustes).aviso_version !== r.version) setAvisoVersion(true);
    }, () => {});
    leerWeb();
    invocar("tvvyr_cast_estado").then(setCast, () => {});
    invocar("tvvyr_web_monitores").then(setMonitores, () => {});
  }, [leerWeb]);

  // The running server's code is the stored one: the first start makes it, and a closing for
  // wrong codes ends with a new one. The settings' copy follows it, so it shows the code in force
  // and a save of the settings never brings an old one back.
  const codigoWeb = web?.codigo ?? "";
  useEffect(() => {
    if (codigoWeb) setAjustes((a) => (a && a.codigo_web !== codigoWeb ? { ...a, codigo_web: codigoWeb } : a));
  }, [codigoWeb]);

  const activa = web?.activa === true;
  useEffect(() => {
    if (!activa) return;
    const t = setInterval(leerWeb, CADA_WEB_MS);
    return () => clearInterval(t);
  }, [activa, leerWeb]);
  const castActivo = cast?.activo === true;
  useEffect(() => {
    if (!castActivo) return;
    const t = setInterval(() => {
      invocar("tvvyr_cast_estado").then((c) => {
        setCast(c);
        if (!c.activo) leerWeb();
      }, () => {});
    }, CADA_CAST_MS);
    return () => clearInterval(t);
  }, [castActivo, leerWeb]);

  const accionWeb = (accion: () => Promise<EstadoTvWeb | null>, limpiar = true) => {
    setWebOcupada(true);
    if (limpiar) setError("");
    accion()
      .then((r) => r && setWeb(r), fallo)
      .finally(() => setWebOcupada(false));
  };
  const parar = () => {
    setWebOcupada(true);
    invocar("tvvyr_web_parar")
      .then(() => setWeb((w) => (w ? { ...w, activa: false, espectadores: [], viendo: 0, archivo: null } : w)), fallo)
      .finally(() => setWebOcupada(false));
  };
  const echar = (ip: string) => {
    setError("");
    invocar("tvvyr_web_echar", { ip }).then((r) => {
      setWeb(r);
      invocar("tvvyr_cast_estado").then(setCast, () => {});
    }, fallo);
  };
  const cambiarCodigo = () => {
    setCambiandoCodigo(true);
    setError("");
    invocar("tvvyr_web_codigo")
      .then((r) => {
        setAjustes(r as Ajustes);
        leerWeb();
      }, fallo)
      .finally(() => setCambiandoCodigo(false));
  };
  const guardar = (clave: string, valor: unknown) => {
    if (!ajustes) return;
    const nuevos = { ...ajustes, [clave]: valor };
    setAjustes(nuevos);
    invocar("tvvyr_guardar", { ajustes: nuevos }).then((r) => {
      setAjustes(r as Ajustes);
      if (reiniciaTrasGuardar(clave, web)) accionWeb(() => invocar("tvvyr_web_empezar", { reiniciar: true }));
    }, fallo);
  };

  const buscarCast = () => {
    setBuscandoCast(true);
    setError("");
    setCast((c) => (c?.activo ? c : null));
    invocar("tvvyr_cast_buscar", { segundos: 4 })
      .then((lista) => {
        horaBusqueda.current = Date.now();
        setEquipos(lista);
        setElegido((e) => elegirTrasBusqueda(lista, e, ajustes?.cast?.id ?? null));
      }, fallo)
      .finally(() => setBuscandoCast(false));
  };
  const enviar = (dado?: EquipoCast) => {
    const equipo = dado ?? equipos?.find((e) => e.id === elegido);
    if (!equipo) return;
    setCastOcupado(true);
    setError("");
    const reciente = esReciente(equipo.id, equipos, horaBusqueda.current, Date.now());
    invocar("tvvyr_cast_enviar", reciente ? { equipo, reciente: true } : { equipo })
      .then((c) => {
        setCast(c);
        setAjustes((a) => (a ? { ...a, cast: c.equipo ?? equipo } : a));
        leerWeb();
      }, fallo)
      .finally(() => setCastOcupado(false));
  };
  const pararCast = () => {
    setCastOcupado(true);
    invocar("tvvyr_cast_parar")
      .then(() => {
        setCast(null);
        leerWeb();
      }, fallo)
      .finally(() => setCastOcupado(false));
  };

  // However the notice is closed, this version's notice is not shown again.
  const cerrarAviso = (luego: Comentario | null = null) => {
    setAvisoVersion(false);
    invocar("tvvyr_aviso_visto").catch(() => {});
    if (luego) setComentario(luego);
  };

  const lista = espectadores(web);
  const linea = web && activa && !web.error ? lineaWeb(web) : null;
  const conexion = web ? lineaConexion(web) : null;
  const codificador = web ? lineaCodificador(web) : null;
  const guardado = ajustes?.cast ?? null;
  const calidad = ajustes?.calidad_web || "media";
  const sonido = ajustes?.sonido_web || "tv";

  return (
    <div className="tv-pagina">
      {avisoVersion && (
        <Dialogo titulo={traducir("TVvyr está en pruebas")} icono="⚠" color={AMBAR} alCerrar={() => cerrarAviso()}>
          <p>{traducir("Esta parte todavía se está probando y puede fallar con algunas TV. Si ves algún problema, avísame y lo arreglo. Y si se te ocurre una mejora para ver o jugar en la TV, cuéntamela.")}</p>
          <BotonesComentario abrir={cerrarAviso} clase="tv-botones-dialogo">
            <Boton color={AMBAR} lleno onClick={() => cerrarAviso()}>
              {traducir("Entendido")}
            </Boton>
          </BotonesComentario>
        </Dialogo>
      )}
      {comentario && <DialogoSugerencias tipo={comentario} alCerrar={() => setComentario(null)} />}
      <Aviso icono="⚠">
        {traducir("TVvyr está en pruebas. Si ves algún problema o se te ocurre una mejora, avísame.")}
        <BotonesComentario abrir={setComentario} />
      </Aviso>
      <Aviso icono="🎮" color={VERDE}>
        {esLinux
          ? traducir("Para jugar, lo de menos retraso ahora es «Mandar al navegador de la TV» (menos de 0,15 s), si tu TV tiene navegador. El Chromecast va unos segundos por detrás: mejor solo para ver.")
          : traducir("Para jugar, lo de menos retraso ahora es «Mandar al navegador de la TV» (menos de 0,15 s), si tu TV tiene navegador. Miracast («Jugar en la TV») también sirve. El Chromecast va unos segundos por detrás: mejor solo para ver.")}
      </Aviso>
      {error && (
        <p className="tv-error" role="alert" style={{ color: ROJO }}>
          {error}
        </p>
      )}

      <Seccion titulo={traducir("Tus TV")} texto={traducir("Por Miracast: todo va por tu casa, sin internet y sin instalar nada en la TV. Sirven las TV con «Duplicar pantalla», Smart View o Miracast.")}>
        {esLinux && <Aviso icono="ℹ" color={GRIS}>{traducir("La proyección inalámbrica no está disponible en Linux")}</Aviso>}
      </Seccion>

      <Seccion
        titulo={traducir("Mandar al navegador de la TV")}
        texto={traducir("Para ver vídeos y para TV sin Miracast: abres una dirección en el navegador de la TV y ves allí la pantalla del PC. Solo en tu casa, sin internet. Va un segundo o dos por detrás: para ver, no para jugar.")}
        nota={traducir("Para jugar: lo mejor, menos de 0,15 s de retraso.")}
        notaColor={VERDE}
        boton={
          activa ? (
            <Boton color={ROJO} desactivado={webOcupada} onClick={parar}>
              {webOcupada ? <Girador tamano={14} color={ROJO} /> : "■"} {traducir("Parar")}
            </Boton>
          ) : (
            <Boton color={NARANJA} lleno desactivado={webOcupada} onClick={() => accionWeb(() => invocar("tvvyr_web_empezar"))}>
              {webOcupada ? <Girador tamano={14} color="#07080f" /> : "▶"} {traducir("Empezar")}
            </Boton>
          )
        }
      >
        {!activa && (
          <div className="tv-fila">
            <Boton color={NARANJA} desactivado={webOcupada} onClick={() => accionWeb(() => invocar("tvvyr_archivo_elegir"))}>
              {traducir("Mandar un vídeo del PC")}
            </Boton>
            <small>{traducir("Se ve con su calidad, se puede saltar y no gasta la gráfica. MP4, WebM o un clip de Replayvyr.")}</small>
          </div>
        )}
        {web?.archivo && <p>{traducir("Mandando «{v}»", { v: web.archivo })}</p>}
        {web && activa && (
          <>
            <p className="tv-nota">{traducir("En la TV, con el mando: OK pausa o sigue, las flechas saltan 10 s y arriba pone la pantalla completa. Para un mando completo, usa Remotevyr en el móvil.")}</p>
            {web.direccion && (
            <div className="tv-caja-direccion">
              <Qr filas={web.qr} />
              <div>
                <p>{traducir("En el navegador de la TV, escribe:")}</p>
                <p className="tv-direccion" data-prueba="direccion">
                  {sinEsquema(web.direccion)}
                </p>
                <p>
                  {traducir("y, cuando lo pida, el código")}{" "}
                  <span className="tv-codigo" style={{ color: NARANJA }} data-prueba="codigo">
                    {web.codigo}
                  </span>
                </p>
                <p className="tv-nota">{traducir("O la dirección entera, {enlace}: guárdala en los favoritos de la TV, no cambia. Con el móvil, escanea el código QR para verlo también ahí.", { enlace: web.enlace })}</p>
                {web.otras.length > 0 && <p className="tv-nota">{traducir("Si no carga, prueba con: {otras}", { otras: web.otras.join(" · ") })}</p>}
              </div>
            </div>
            )}
            {linea?.que === "viendo" && <p style={{ color: VERDE }}>{traducirPlural("{n, plural, one {Se está viendo en # pantalla.} other {Se está viendo en # pantallas.}}", linea.n)}</p>}
            {linea?.que === "lista" && <p>{traducir("Listo: abre la dirección en la TV.")}</p>}
            {linea?.que === "preparando" && (
              <p className="tv-fila">
                <Girador tamano={14} color={NARANJA} /> {traducir("Preparando la imagen…")}
              </p>
            )}
            {!web.error && lista.length > 0 && (
              <>
                <ul className="tv-lista">
                  {lista.map((e) => (
                    <li key={e.ip}>
                      <span>
                        {e.ip}
                        {e.nombre ? ` · ${e.nombre}` : ""}
                      </span>
                      <Boton color={ROJO} onClick={() => echar(e.ip)}>
                        {traducir("Echar")}
                      </Boton>
                    </li>
                  ))}
                </ul>
                <p className="tv-nota">{traducir("Una pantalla echada no vuelve a entrar mientras Kestrun siga abierto. Si no quieres que vuelva a entrar después con el código de antes, cámbialo en los ajustes.")}</p>
              </>
            )}
            {web.puerto_cambiado && <p style={{ color: AMBAR }}>{traducir("El puerto 8765 estaba ocupado y la dirección lleva el {p}: la que tengas guardada en la TV ya no vale. Guarda la de arriba.", { p: web.puerto })}</p>}
            {conexion && (
              <p style={{ color: AMBAR }}>
                {conexion.justa
                  ? traducir("La conexión va justa: he bajado la calidad a {m} Mbps para que no dé tirones. Si se repite, acerca el router o usa cable.", { m: conexion.m })
                  : traducir("La conexión va bien ({m} Mbps).", { m: conexion.m })}
              </p>
            )}
            {web.wifi_24 && <p style={{ color: AMBAR }}>{traducir("El PC va por wifi de 2,4 GHz, que da poco para vídeo. Si puedes, usa 5 GHz o cable: con el PC por cable, el wifi va el doble de desahogado.")}</p>}
            {web.lista && web.viendo === 0 && (
              <Aviso icono="ℹ" color={COLOR_TV}>
                {traducir("¿La TV o el móvil no la abren? Tienen que estar en la misma red de casa que el PC. Si aun así no carga, es el cortafuegos: deja pasar a Kestrun (el sistema pedirá permiso).")}
                <DejarPasar onError={setError} />
              </Aviso>
            )}
          </>
        )}
        {web?.error && <p style={{ color: ROJO }}>{web.error}</p>}
        {codificador && <p className="tv-nota">{traducir("Comprime: {c}", { c: codificador })}</p>}
      </Seccion>

      <Seccion
        titulo={traducir("Enviar por Chromecast")}
        texto={traducir("Para las TV con Google TV o Android TV y los Chromecast, que no tienen Miracast. Va por tu casa, sin instalar nada. Va un par de segundos por detrás: para ver, no para jugar.")}
        nota={traducir("Para jugar no: va unos segundos por detrás. Para ver vídeos, sí.")}
        notaColor={AMBAR}
        boton={
          castActivo ? (
            <Boton color={ROJO} desactivado={castOcupado} onClick={pararCast}>
              ■ {traducir("Parar")}
            </Boton>
          ) : buscandoCast ? (
            <Boton color={VERDE} desactivado>
              <Girador tamano={14} color={VERDE} /> {traducir("Buscando…")}
            </Boton>
          ) : (
            <Boton color={VERDE} onClick={buscarCast}>
              {equipos === null ? traducir("Buscar") : traducir("Buscar otra vez")}
            </Boton>
          )
        }
      >
        {cast && castActivo && (
          <p className="tv-fila" style={{ color: cast.fase === "viendo" ? VERDE : undefined }}>
            {cast.fase === "viendo" ? "✓" : <Girador tamano={14} color={VERDE} />} {traducir(textoFase(cast.fase))}{" "}
            <span style={{ color: GRIS }}>{cast.equipo?.nombre}</span>
          </p>
        )}
        {!castActivo && guardado && equipos === null && (
          <Boton color={VERDE} lleno desactivado={castOcupado} onClick={() => enviar(guardado)}>
            {traducir("Enviar a «{tv}»", { tv: guardado.nombre })}
          </Boton>
        )}
        {!castActivo && equipos !== null && equipos.length > 0 && (
          <>
            <ul className="tv-lista">
              {equipos.map((e) => (
                <li key={e.id} className={e.id === elegido ? "tv-elegido" : undefined} onClick={() => setElegido(e.id)} role="radio" aria-checked={e.id === elegido}>
                  <span>
                    {e.id === elegido ? "◉" : "○"} {e.nombre}
                    {e.modelo && <span style={{ color: GRIS }}> · {e.modelo}</span>}
                    {guardado?.id === e.id && <span style={{ color: AMBAR }}> ★</span>}
                  </span>
                </li>
              ))}
            </ul>
            <Boton color={VERDE} lleno desactivado={!elegido || castOcupado} onClick={() => enviar()}>
              {traducir("Enviar")}
            </Boton>
          </>
        )}
        {!castActivo && equipos !== null && equipos.length === 0 && !buscandoCast && (
          <Aviso icono="ℹ">
            {traducir("No se encuentra ningún Chromecast. Enciende la TV, que esté en la misma red de casa que el PC (el mismo wifi o router) y busca otra vez. Si aun así no aparece, deja pasar a Kestrun en el cortafuegos (el sistema pedirá permiso).")}
            <DejarPasar color={AMBAR} onError={setError} />
          </Aviso>
        )}
        {cast && !castActivo && cast.error && !cast.cortafuegos && <p style={{ color: ROJO }}>{cast.error}</p>}
        {cast && !castActivo && cast.error && cast.cortafuegos && (
          <Aviso icono="ℹ">
            {cast.error}
            <DejarPasar color={AMBAR} onError={setError} />
          </Aviso>
        )}
        <p className="tv-nota">{traducir("Usa la calidad y el sonido del navegador de la TV (en Ajustes). Si va a saltos, baja la calidad.")}</p>
      </Seccion>

      {ajustes && (
        <Seccion titulo={traducir("Ajustes")} texto="">
          <div className="tv-ajuste">
            <strong>{traducir("Calidad del navegador de la TV")}</strong>
            <p>{traducir("Si se corta o va a saltos, baja la calidad: va por el wifi de casa.")}</p>
            {calidad === "muy_alta" && <p style={{ color: AMBAR }}>{traducir("En el navegador de las Samsung y en muchos Chromecast, «Muy alta» puede no verse: usa 1080p.")}</p>}
            <Selector valores={CALIDADES.map(([v, t]) => [v, traducir(t)])} actual={calidad} desactivado={webOcupada} alElegir={(v) => guardar("calidad_web", v)} />
          </div>
          <div className="tv-ajuste">
            <strong>{traducir("Sonido en el navegador de la TV")}</strong>
            <p>{traducir(SONIDOS.find(([v]) => v === sonido)?.[2] ?? "")}</p>
            <Selector valores={SONIDOS.map(([v, t]) => [v, traducir(t)])} actual={sonido} desactivado={webOcupada} alElegir={(v) => guardar("sonido_web", v)} />
          </div>
          <div className="tv-ajuste">
            <strong>{traducir("Qué pantalla se manda")}</strong>
            <p>{traducir("«La del juego» sigue al programa que tengas delante.")}</p>
            <Selector
              valores={[["", traducir("La principal")], ["juego", traducir("La del juego")], ...monitores.map((m): [string, string] => [m.id, m.nombre])]}
              actual={ajustes.monitor_web ?? ""}
              desactivado={webOcupada}
              alElegir={(v) => guardar("monitor_web", v)}
            />
          </div>
          <div className="tv-ajuste">
            <strong>
              {traducir("Código del navegador de la TV")}{" "}
              {ajustes.codigo_web && (
                <span className="tv-codigo" style={{ color: NARANJA }}>
                  {ajustes.codigo_web}
                </span>
              )}
            </strong>
            <p>{traducir("Si lo sabe alguien que no quieres, cámbialo. Las TV que lo tengan guardado tendrán que escribir el nuevo.")}</p>
            <Boton desactivado={cambiandoCodigo || webOcupada} onClick={cambiarCodigo}>
              {traducir("Cambiar código")}
            </Boton>
          </div>
        </Seccion>
      )}
    </div>
  );
}
