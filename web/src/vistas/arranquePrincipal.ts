// The main window's start-up calls and the native events that belong to the whole window: what
// they tell is kept here, what they open goes to the window's own state.
import { useCallback, useEffect, useState, type MutableRefObject } from "react";
import type { Ajustes } from "../ajustes";
import { AMARILLO, CIAN, NARANJA, ROJO, ROSA, type Aviso } from "../avisos";
import { resolverIdioma, traducir } from "../idioma";
import { NOMBRES_FAMILIA, familiaDeMando, leerVuelta } from "../mando";
import { escuchar, invocar, mostrarVentana } from "../puente";
import { formatoDuracion } from "../util";
import { normalizarTs, type EstadoTs } from "./chats/estadoChat";
import type { Juego } from "./contexto";
import { CLAVE_AVISO_FPS } from "./DialogosPrincipal";
import { CLAVE_AVISO_SESION_CORTA, avisoDeCopia, avisoSesionCorta, colorRemoto, hoy, textoDatosDanados } from "./mensajesPrincipal";
import type { EstadoVentana } from "./ventanaPrincipal";

const VEINTE_S = 20_000;
const MEDIA_HORA = 30 * 60_000;

export function usarArranquePrincipal({
  avisar,
  cargarJuegos,
  irA,
  ventana,
  ajustesRef,
  juegosRef,
  pantallaRef,
  minimizadoAlJugar,
}: {
  avisar: (a: Aviso | null) => void;
  cargarJuegos: () => void;
  irA: (pagina: string, tienda?: string | null) => void;
  ventana: (cambio: Partial<EstadoVentana>) => void;
  ajustesRef: MutableRefObject<Ajustes>;
  juegosRef: MutableRefObject<Juego[] | null>;
  pantallaRef: MutableRefObject<string>;
  minimizadoAlJugar: MutableRefObject<boolean>;
}) {
  const [version, setVersion] = useState<string | null>(null);
  const [errorVuelta, setErrorVuelta] = useState<string | null>(null);
  const [jugando, setJugando] = useState<string[]>([]);
  const [ts, setTs] = useState<EstadoTs>({ estado: "sin_teamspeak" });
  const [chat, setChat] = useState({ acoplado: false, abierto: false });
  const [cargados, setCargados] = useState<string[]>([]);
  const [remoto, setRemoto] = useState<{ texto: string; color: string } | null>(null);
  const [gpu, setGpu] = useState<string | null>(null);

  useEffect(() => {
    let vivo = true;
    const temporizadores: ReturnType<typeof setTimeout>[] = [];
    cargarJuegos();
    invocar("version_app")
      .then((v) => vivo && setVersion(typeof v === "string" ? v : null))
      .catch(() => {});
    invocar("vista_al_volver")
      .then((r) => {
        if (!vivo || !Array.isArray(r) || typeof r[0] !== "string") return;
        irA(r[0]);
        setErrorVuelta(typeof r[1] === "string" ? r[1] : null);
      })
      .catch(() => {});
    invocar("general_estado")
      .then(async (g) => {
        if (!vivo || !g) return;
        if (g.bienvenida === false) {
          ventana({ bienvenida: true });
          return;
        }
        let ultima: string | null = null;
        try {
          ultima = localStorage.getItem(CLAVE_AVISO_FPS);
        } catch {
          ultima = null;
        }
        if (ultima === hoy()) return;
        const f = await invocar("fps_estado");
        if (vivo && f?.activado && f.permiso === false && f.falta_reiniciar_sesion === false) ventana({ permisoFps: true });
      })
      .catch(() => {});
    temporizadores.push(
      setTimeout(() => {
        invocar("datos_danados")
          .then((l) => {
            const texto = textoDatosDanados(l);
            if (vivo && texto) {
              avisar({
                texto,
                color: AMARILLO,
                accion: { texto: traducir("Abrir carpeta de datos"), al: () => void invocar("abrir_datos").catch(() => {}) },
              });
            }
          })
          .catch(() => {});
      }, 9000),
    );
    let clave: string | null = null;
    try {
      clave = localStorage.getItem("kestrun_ts_clave");
      localStorage.removeItem("kestrun_ts_clave");
    } catch {
      clave = null;
    }
    invocar("ts_iniciar", { clave })
      .then((e) => {
        if (vivo && typeof e === "object" && e !== null) setTs(normalizarTs(e));
      })
      .catch(() => {});
    const pedirRemoto = () => {
      invocar("aviso_remoto", { idioma: resolverIdioma(ajustesRef.current.idioma) })
        .then((r) => {
          if (!vivo || !r || typeof r.texto !== "string" || !r.texto) return;
          let cerrado: string | null = null;
          try {
            cerrado = localStorage.getItem("avisoRemotoCerrado");
          } catch {
            cerrado = null;
          }
          setRemoto(r.texto === cerrado ? null : { texto: r.texto, color: colorRemoto(r.color) });
        })
        .catch(() => {});
    };
    pedirRemoto();
    let cadaMedia: ReturnType<typeof setInterval> | null = null;
    temporizadores.push(
      setTimeout(() => {
        pedirRemoto();
        cadaMedia = setInterval(pedirRemoto, MEDIA_HORA);
      }, VEINTE_S),
    );
    const ponerGpu = (h: unknown) => {
      const m = (h as { gpu_sin_controlador?: unknown } | null)?.gpu_sin_controlador;
      setGpu(typeof m === "string" && m ? m : null);
      return typeof m === "string" && m.length > 0;
    };
    invocar("hw_estado")
      .then((h) => {
        if (vivo && ponerGpu(h)) void invocar("hw_refrescar").catch(() => {});
      })
      .catch(() => {});
    invocar("chat_integrado")
      .then((c) => vivo && c && setChat({ acoplado: c.acoplado === true, abierto: c.abierto === true }))
      .catch(() => {});
    invocar("chat_estado")
      .then((e) => vivo && Array.isArray(e?.cargados) && setCargados(e.cargados.filter((s): s is string => typeof s === "string")))
      .catch(() => {});

    // Back from a game played in the gamepad mode: reopen it once the page is visible.
    if (leerVuelta()) {
      const abrirAlVer = () => {
        if (document.hidden) return;
        document.removeEventListener("visibilitychange", abrirAlVer);
        ventana({ modoMando: true });
      };
      document.addEventListener("visibilitychange", abrirAlVer);
      abrirAlVer();
    }

    // A game closed before a minute counts nothing, which the player is told once. The page may
    // not have been there when it ended (the window closes for a game): the native side keeps it
    // until a page takes it.
    const decirSesionCorta = () => {
      invocar("sesion_corta")
        .then((corta) => {
          if (!vivo) return;
          let avisado = false;
          try {
            avisado = localStorage.getItem(CLAVE_AVISO_SESION_CORTA) !== null;
          } catch {
            avisado = false;
          }
          const aviso = avisoSesionCorta(corta, avisado);
          if (!aviso) return;
          try {
            localStorage.setItem(CLAVE_AVISO_SESION_CORTA, "1");
          } catch {
            // Said again next time, rather than never.
          }
          // The window comes back a moment after the game: said once it is seen.
          const alVer = () => {
            if (document.hidden) return;
            document.removeEventListener("visibilitychange", alVer);
            if (vivo) avisar(aviso);
          };
          document.addEventListener("visibilitychange", alVer);
          alVer();
        })
        .catch(() => {});
    };
    decirSesionCorta();

    const escuchas = [
      escuchar("jugando", (j) => {
        const ids = Array.isArray(j?.en_marcha) ? j.en_marcha.filter((s): s is string => typeof s === "string") : [];
        setJugando(ids);
        if (ids.length === 0 && minimizadoAlJugar.current) {
          minimizadoAlJugar.current = false;
          if (ajustesRef.current.mostrarAlTerminar) void mostrarVentana();
        }
        if (Array.isArray(j?.terminada) && typeof j.terminada[0] === "string") {
          const [id, segundos] = j.terminada as [string, number];
          cargarJuegos();
          const nombre = juegosRef.current?.find((g) => g.id === id)?.nombre ?? id;
          avisar({ texto: traducir("Sesión de {nombre}: {tiempo}", { nombre, tiempo: formatoDuracion(segundos) }), color: CIAN });
        }
        if (Array.isArray(j?.corta)) decirSesionCorta();
      }),
      // Emulated games just named by the native side show their official names.
      escuchar("emuvyr_nombres", () => cargarJuegos()),
      escuchar("teamspeak", (e) => setTs(normalizarTs(e))),
      escuchar("nube", (n) => {
        if (n && typeof n.error === "string" && n.error) avisar({ texto: traducir("Nube: {error}", { error: n.error }), color: ROJO });
      }),
      escuchar("savevyr", (ev) => {
        const a = avisoDeCopia(ev);
        if (a) avisar(a);
      }),
      escuchar("conector", (c) => {
        if (c && typeof c.texto === "string") avisar({ texto: c.texto, color: c.nivel === "peligro" ? "#ff3b3b" : AMARILLO });
      }),
      escuchar("conector_no_vigila", (t) => {
        if (typeof t === "string") avisar({ texto: t, color: AMARILLO });
      }),
      escuchar("novedades_envio", (e) => {
        if (e === "enviado") avisar({ texto: traducir("Datos de tus juegos enviados. ¡Gracias!"), color: ROSA });
      }),
      escuchar("hw", (h) => ponerGpu(h)),
      escuchar("chat_panel", (p) => setChat((c) => ({ ...c, abierto: p?.abierto === true }))),
      escuchar("chat_acoplado", (a) => {
        const acoplado = a === true;
        setChat((c) => ({ ...c, acoplado }));
        if (acoplado) irA("chat");
        else if (pantallaRef.current === "chat") irA("biblioteca");
      }),
      escuchar("chat_cargados", (c) => setCargados(Array.isArray(c) ? c.filter((s): s is string => typeof s === "string") : [])),
    ];

    const alTour = () => {
      ventana({ opciones: false, tour: true });
    };
    window.addEventListener("vornelle-tour", alTour);
    const alTeclear = (e: KeyboardEvent) => {
      if ((e.ctrlKey || e.metaKey) && e.key.toLowerCase() === "f") {
        const campo = document.getElementById("buscar-juegos");
        if (campo) {
          e.preventDefault();
          campo.focus();
        }
      } else if (e.key === "F11") {
        e.preventDefault();
        ventana({ modoMando: true });
      }
    };
    window.addEventListener("keydown", alTeclear);
    const alMando = (e: GamepadEvent) => {
      const familia = familiaDeMando(e.gamepad?.id);
      avisar({ texto: traducir("Mando conectado: {mando}", { mando: NOMBRES_FAMILIA[familia] }), color: NARANJA });
    };
    window.addEventListener("gamepadconnected", alMando);

    return () => {
      vivo = false;
      temporizadores.forEach(clearTimeout);
      if (cadaMedia) clearInterval(cadaMedia);
      for (const q of escuchas) void q.then((f) => f());
      window.removeEventListener("vornelle-tour", alTour);
      window.removeEventListener("keydown", alTeclear);
      window.removeEventListener("gamepadconnected", alMando);
    };
  }, [avisar, cargarJuegos, irA, ventana, ajustesRef, juegosRef, pantallaRef, minimizadoAlJugar]);

  const cerrarRemoto = useCallback(() => {
    try {
      if (remoto) localStorage.setItem("avisoRemotoCerrado", remoto.texto);
    } catch {
      // Shown again next time.
    }
    setRemoto(null);
  }, [remoto]);

  return { version, errorVuelta, ts, remoto, cerrarRemoto, gpu, chat, cargados, jugando };
}
