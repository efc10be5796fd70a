// Remotevyr: the phone remote switched on and off, what the phone may do, pairing by QR code and
// the paired phones. Everything goes through the movil_ commands; the page polls the state.
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { Interruptor } from "../../../componentes/Controles";
import type { EstadoMovil } from "../../../formas.gen";
import { localeFormato, traducir } from "../../../idioma";
import { esLinux } from "../../../plataforma";
import { invocar, textoDeError } from "../../../puente";
import { Aviso, Boton, DejarPasar, Qr } from "../tvvyr/piezas";
import { AMBAR, CADA_MS, COLOR_REMOTE, CONFIRMAR_MS, GRIS, ROJO, VERDE, nombreParaGuardar, tarjetaMando, tiempo } from "./remotevyr";
import "./PaginaRemotevyr.css";

export { COLOR_REMOTE };

type Accion = () => Promise<EstadoMovil>;

// A phone's outline, in the colour of the text around it.
function IconoMovil({ tam = 20 }: { tam?: number }) {
  return (
    <svg width={tam} height={tam} viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" aria-hidden="true">
      <rect x="6" y="2" width="12" height="20" rx="2.5" />
      <path d="M11 18h2" />
    </svg>
  );
}

function Tarjeta({ icono, titulo, texto, children, extra }: { icono: ReactNode; titulo: string; texto: string; children?: ReactNode; extra?: ReactNode }) {
  return (
    <section className="remote-tarjeta">
      <div className="remote-tarjeta-fila">
        <span className="remote-icono" aria-hidden="true">
          {icono}
        </span>
        <div className="remote-tarjeta-texto">
          <h3>{titulo}</h3>
          <p>{texto}</p>
        </div>
        {children}
      </div>
      {extra}
    </section>
  );
}

function TarjetaMando({ estado, instalando, alInstalar, hacer }: { estado: EstadoMovil; instalando: boolean; alInstalar: () => void; hacer: (a: Accion) => void }) {
  const m = tarjetaMando(estado, esLinux);
  return (
    <Tarjeta
      icono="🎮"
      titulo={traducir("Mando para jugar")}
      texto={traducir(
        "Conecta un mando al móvil por Bluetooth o cable y juega en el PC, con la imagen en la TV (TVvyr). Solo con la app de Android y por la red de casa.",
      )}
      extra={
        <div className="remote-mando">
          {m.vibracion && (
            <div className="remote-subfila">
              <div>
                <strong>{traducir("Vibración")}</strong>
                <p>{traducir("El mando vibra cuando lo pide el juego. Si notas retraso o tirones por Bluetooth, apágala.")}</p>
              </div>
              <Interruptor activo={estado.vibracion} color={COLOR_REMOTE} titulo={traducir("Vibración")} alCambiar={(si) => hacer(() => invocar("movil_vibracion", { si }))} />
            </div>
          )}
          {estado.jugando && (
            <span className="remote-etiqueta" style={{ color: VERDE }}>
              ▶ {traducir("Mando conectado")}
            </span>
          )}
          {m.tienda && (
            <p>
              {traducir(
                "En la versión de la Microsoft Store no funciona porque Microsoft no permite drivers externos. Para jugar con mando, usa Kestrun descargado de la web.",
              )}
            </p>
          )}
          {m.sinUinput && <p className="remote-nota">{traducir("En Linux el mando virtual no necesita instalar nada: hace falta acceso a /dev/uinput")}</p>}
          {m.instalar && (
            <>
              <p>
                {traducir(
                  "Hace falta un driver gratuito de otra empresa (Nefarius) que crea un mando de Xbox en Windows. Su autor ya no lo actualiza, pero sigue funcionando. Se baja de su página oficial, se comprueba y se instala con un «Sí» de Windows.",
                )}
              </p>
              <Boton color={COLOR_REMOTE} lleno desactivado={instalando} onClick={alInstalar}>
                ↓ {instalando ? traducir("Instalando…") : traducir("Instalar driver para jugar con mando")}
              </Boton>
            </>
          )}
          {m.antitrampas && (
            <Aviso icono="⚠" color={AMBAR}>
              {traducir(
                "Para los juegos es un mando de Xbox normal, pero algunos anti-trampas pueden rechazar los mandos virtuales o verlos como sospechosos. En juegos en línea competitivos, úsalo bajo tu responsabilidad.",
              )}
            </Aviso>
          )}
        </div>
      }
    >
      {m.interruptor && <Interruptor activo={estado.mando} color={COLOR_REMOTE} titulo={traducir("Mando para jugar")} alCambiar={(si) => hacer(() => invocar("movil_mando", { si }))} />}
    </Tarjeta>
  );
}

function TarjetaVincular({ estado, hacer }: { estado: EstadoMovil; hacer: (a: Accion) => void }) {
  const conQr = estado.qr.length > 0;
  const t = tiempo(estado.caduca);
  return (
    <section className="remote-tarjeta remote-vincular">
      {conQr && (
        <div className="remote-qr" data-texto-qr="">
          <Qr filas={estado.qr} tam={176} />
        </div>
      )}
      <div className="remote-vincular-texto">
        <h3>{traducir("Vincular un móvil")}</h3>
        {conQr && estado.qr_app && (
          <p>{traducir("QR para la app de Android: escanéalo con el escáner de la app, no con la cámara. Solo sirve una vez y caduca en {tiempo}.", { tiempo: t })}</p>
        )}
        {conQr && !estado.qr_app && (
          <p>
            {traducir(
              "QR para el navegador: escanéalo con la cámara del móvil, conectado a la misma red que el PC. Solo sirve una vez y caduca en {tiempo}. Con el navegador no funcionan el ratón, el teclado ni apagar el PC.",
              { tiempo: t },
            )}
          </p>
        )}
        {!conQr && (
          <>
            <p>
              {traducir(
                "Elige cómo vas a usar el móvil: con la app de Android (también ratón, teclado, apagar el PC y mando) o desde el navegador (iPhone y otros).",
              )}
            </p>
            <p className="remote-nota">{traducir("La app de Android no viene con esta versión de Kestrun: usa el QR para el navegador.")}</p>
          </>
        )}
        <div className="remote-botones">
          <Boton color={COLOR_REMOTE} lleno onClick={() => hacer(() => invocar("movil_vincular", { tipo: "app" }))}>
            ▦ {traducir("QR para la app de Android")}
          </Boton>
          <Boton color={COLOR_REMOTE} onClick={() => hacer(() => invocar("movil_vincular", { tipo: "navegador" }))}>
            ▦ {traducir("QR para el navegador")}
          </Boton>
        </div>
      </div>
    </section>
  );
}

function ListaMoviles({ estado, hacer }: { estado: EstadoMovil; hacer: (a: Accion) => void }) {
  const [confirmar, setConfirmar] = useState("");
  const [renombrando, setRenombrando] = useState({ id: "", nombre: "" });
  useEffect(() => {
    if (!confirmar) return;
    const t = setTimeout(() => setConfirmar(""), CONFIRMAR_MS);
    return () => clearTimeout(t);
  }, [confirmar]);
  const guardar = () => {
    const { id, nombre } = renombrando;
    const enviar = nombreParaGuardar(nombre);
    if (enviar !== null) hacer(() => invocar("movil_renombrar", { id, nombre: enviar }));
    setRenombrando({ id: "", nombre: "" });
  };
  const cancelar = () => setRenombrando({ id: "", nombre: "" });
  return (
    <section className="remote-moviles">
      <h4 className="remote-encabezado">{traducir("Móviles vinculados")}</h4>
      <ul>
        {estado.moviles.map((m) => {
          const editando = renombrando.id === m.id && m.id !== "";
          return (
            <li key={m.id} className="remote-movil" data-movil={m.id}>
              <span className="remote-icono" style={{ color: m.conectado ? VERDE : GRIS }} aria-hidden="true">
                <IconoMovil />
              </span>
              <div className="remote-movil-datos">
                {editando ? (
                  <div className="remote-renombrar">
                    <input
                      autoFocus
                      maxLength={40}
                      value={renombrando.nombre}
                      aria-label={traducir("Cambiar nombre")}
                      onChange={(ev) => setRenombrando({ id: m.id, nombre: ev.target.value })}
                      onKeyDown={(ev) => {
                        if (ev.key === "Enter") guardar();
                        if (ev.key === "Escape") cancelar();
                      }}
                    />
                    <Boton color={COLOR_REMOTE} lleno onClick={guardar}>
                      {traducir("Guardar")}
                    </Boton>
                    <Boton color={COLOR_REMOTE} onClick={cancelar}>
                      {traducir("Cancelar")}
                    </Boton>
                  </div>
                ) : (
                  <div className="remote-movil-nombre">
                    <span className="remote-nombre" title={m.nombre}>
                      {m.nombre}
                    </span>
                    <button
                      type="button"
                      className="remote-lapiz"
                      title={traducir("Cambiar nombre")}
                      aria-label={traducir("Cambiar nombre")}
                      onClick={() => setRenombrando({ id: m.id, nombre: m.nombre })}
                    >
                      ✎
                    </button>
                    <span className="remote-tipo">{m.app ? traducir("App") : traducir("Navegador")}</span>
                  </div>
                )}
                <small>{new Date(m.desde).toLocaleDateString(localeFormato())}</small>
              </div>
              {m.conectado && (
                <span className="remote-etiqueta" style={{ color: VERDE }}>
                  ▶ {traducir("Conectado")}
                </span>
              )}
              <Boton
                color={ROJO}
                onClick={() => {
                  if (confirmar === m.id) {
                    setConfirmar("");
                    hacer(() => invocar("movil_quitar", { id: m.id }));
                  } else {
                    setConfirmar(m.id);
                  }
                }}
              >
                🗑 {confirmar === m.id ? traducir("¿Seguro? Toca otra vez") : traducir("Quitar")}
              </Boton>
            </li>
          );
        })}
      </ul>
    </section>
  );
}

export default function PaginaRemotevyr() {
  const [estado, setEstado] = useState<EstadoMovil | null>(null);
  const [error, setError] = useState("");
  const [instalando, setInstalando] = useState(false);
  const vivo = useRef(true);

  useEffect(() => {
    vivo.current = true;
    const pedir = () =>
      invocar("movil_estado").then(
        (s) => vivo.current && s && setEstado(s),
        () => {},
      );
    pedir();
    const t = setInterval(pedir, CADA_MS);
    return () => {
      vivo.current = false;
      clearInterval(t);
    };
  }, []);

  const hacer = useCallback((accion: Accion) => {
    setError("");
    accion().then(
      (s) => vivo.current && setEstado(s),
      (e) => vivo.current && setError(textoDeError(e)),
    );
  }, []);

  const instalar = () => {
    if (instalando) return;
    setError("");
    setInstalando(true);
    invocar("movil_vigem_instalar")
      .then(
        (s) => vivo.current && setEstado(s),
        (e) => vivo.current && setError(textoDeError(e)),
      )
      .finally(() => vivo.current && setInstalando(false));
  };

  if (!estado) return <div className="pagina-remote" data-pagina="remote" />;
  const encendido = estado.encendido;
  const ninguno = !estado.moviles.some((m) => m.conectado);
  return (
    <div className="pagina-remote" data-pagina="remote">
      <section className="remote-cabecera" style={{ ["--acento" as string]: COLOR_REMOTE }}>
        <span className="remote-icono remote-icono-grande" aria-hidden="true">
          <IconoMovil tam={30} />
        </span>
        <div className="remote-tarjeta-texto">
          <h2>{traducir("Controlar desde el móvil")}</h2>
          <p>{traducir("Directo, grabación, estado del PC y mando para tus vídeos. Solo por la red de casa, sin internet.")}</p>
        </div>
        <Interruptor activo={encendido} color={COLOR_REMOTE} titulo={traducir("Controlar desde el móvil")} alCambiar={(si) => hacer(() => invocar("movil_encender", { si }))} />
      </section>

      {!encendido && !estado.tienda && !esLinux && (
        <p className="remote-nota">{traducir("Al encenderlo, Windows te pedirá permiso una vez para que el móvil pueda llegar a Kestrun por la red de casa.")}</p>
      )}

      {encendido && (
        <Tarjeta
          icono="⌖"
          titulo={traducir("Ratón y teclado")}
          texto={traducir(
            "El móvil puede mover el ratón y escribir en el PC. Actívalo solo si confías en quien usa tu red. Con un juego abierto no funciona, por los anti-trampas.",
          )}
        >
          <Interruptor activo={estado.raton} color={COLOR_REMOTE} titulo={traducir("Ratón y teclado")} alCambiar={(si) => hacer(() => invocar("movil_raton", { si }))} />
        </Tarjeta>
      )}

      {encendido && <TarjetaMando estado={estado} instalando={instalando} alInstalar={instalar} hacer={hacer} />}

      {error !== "" && (
        <div className="remote-error">
          <Aviso icono="⚠" color={ROJO}>
            {error}
          </Aviso>
        </div>
      )}

      {estado.error && <Aviso icono="ℹ">{estado.error}</Aviso>}

      {encendido && <TarjetaVincular estado={estado} hacer={hacer} />}

      {estado.vinculado && (
        <Aviso icono="▶" color={VERDE}>
          {traducir("Vinculado: {nombre}", { nombre: estado.vinculado })}
        </Aviso>
      )}

      {estado.aviso && <Aviso color={AMBAR}>{estado.aviso}</Aviso>}

      {encendido && ninguno && (
        <Aviso icono="⊘" color={COLOR_REMOTE}>
          <p>
            {esLinux
              ? traducir(
                  "¿El móvil no llega a abrirlo? Tiene que estar en la misma red que el PC. Si aun así no carga, puede que el cortafuegos del PC no deje pasar a Kestrun.",
                )
              : traducir(
                  "¿El móvil no llega a abrirlo? Tiene que estar en la misma red que el PC. Si aun así no carga, es el cortafuegos de Windows: deja pasar a Kestrun (Windows pedirá permiso).",
                )}
          </p>
          <DejarPasar color={COLOR_REMOTE} onError={setError} />
        </Aviso>
      )}

      {estado.moviles.length > 0 && <ListaMoviles estado={estado} hacer={hacer} />}
    </div>
  );
}
