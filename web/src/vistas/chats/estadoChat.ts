// The chat state every chat view gathers from the native side.
import { useEffect, useState } from "react";
import { escuchar, invocar } from "../../puente";

export interface Servicio {
  id: string;
  nombre: string;
  letra: string;
  color: string;
  web: boolean;
}

export const SERVICIOS: Servicio[] = [
  { id: "discord", nombre: "Discord", letra: "D", color: "#5865f2", web: true },
  { id: "steam", nombre: "Steam Chat", letra: "S", color: "#66c0f4", web: true },
  { id: "teamspeak", nombre: "TeamSpeak", letra: "TS", color: "#2580c3", web: false },
];

export function servicio(id: string | null | undefined): Servicio {
  return SERVICIOS.find((s) => s.id === id) ?? SERVICIOS[0];
}

export interface AjustesChat {
  acoplado: boolean;
  mantener_al_cerrar: boolean;
  abrir_al_iniciar: boolean;
  teamspeak: boolean;
  silenciados: string[];
}

export interface UsuarioTs {
  nombre: string;
  hablando?: boolean;
  yo?: boolean;
}

export interface MensajeTs {
  n: number;
  autor: string;
  texto: string;
  propio?: boolean;
}

export interface EstadoTs {
  estado: string;
  servidor?: string;
  canal?: string;
  usuarios?: UsuarioTs[];
  mensajes?: MensajeTs[];
  micro_silenciado?: boolean;
  cascos_silenciados?: boolean;
}

const ESTADOS_TS = ["conectado", "sin_servidor", "sin_clave", "clave_invalida", "teamspeak_nuevo", "desactivado"];

/** Any state the panel does not know counts as "TeamSpeak is not open". */
export function normalizarTs(v: unknown): EstadoTs {
  if (typeof v !== "object" || v === null) return { estado: "sin_teamspeak" };
  const e = v as EstadoTs;
  return { ...e, estado: ESTADOS_TS.includes(e.estado) ? e.estado : "sin_teamspeak" };
}

function normalizarAjustes(v: unknown): AjustesChat | null {
  if (typeof v !== "object" || v === null) return null;
  const a = v as Partial<AjustesChat>;
  return {
    acoplado: a.acoplado === true,
    mantener_al_cerrar: a.mantener_al_cerrar === true,
    abrir_al_iniciar: a.abrir_al_iniciar === true,
    teamspeak: a.teamspeak === true,
    silenciados: Array.isArray(a.silenciados) ? a.silenciados.filter((s) => typeof s === "string") : [],
  };
}

function lista(v: unknown): string[] {
  return Array.isArray(v) ? v.filter((s): s is string => typeof s === "string") : [];
}

export interface EstadoChat {
  activo: string | null;
  ajustes: AjustesChat | null;
  cargados: string[];
  ts: EstadoTs;
}

export function usarEstadoChat(): EstadoChat {
  const [activo, setActivo] = useState<string | null>(null);
  const [ajustes, setAjustes] = useState<AjustesChat | null>(null);
  const [cargados, setCargados] = useState<string[]>([]);
  const [ts, setTs] = useState<EstadoTs>({ estado: "sin_teamspeak" });

  useEffect(() => {
    let vivo = true;
    invocar("chat_activo")
      .then((a) => vivo && typeof a === "string" && setActivo(a))
      .catch(() => {});
    invocar("chat_estado")
      .then((e) => {
        if (!vivo || !e) return;
        const aj = normalizarAjustes(e.ajustes);
        if (aj) setAjustes(aj);
        setCargados(lista(e.cargados));
      })
      .catch(() => {});
    invocar("ts_estado")
      .then((e) => vivo && setTs(normalizarTs(e)))
      .catch(() => {});
    const quitar = [
      escuchar("chat_activo", (a) => setActivo(typeof a === "string" ? a : null)),
      escuchar("chat_ajustes", (a) => {
        const aj = normalizarAjustes(a);
        if (aj) setAjustes(aj);
      }),
      escuchar("chat_cargados", (c) => setCargados(lista(c))),
      escuchar("chat_acoplado", (a) => setAjustes((prev) => (prev ? { ...prev, acoplado: a === true } : prev))),
      escuchar("teamspeak", (e) => setTs(normalizarTs(e))),
    ];
    return () => {
      vivo = false;
      for (const q of quitar) void q.then((f) => f());
    };
  }, []);

  return { activo, ajustes, cargados, ts };
}

/** The window's width, kept current. */
export function usarAncho(): number {
  const [ancho, setAncho] = useState(() => window.innerWidth);
  useEffect(() => {
    const poner = () => setAncho(window.innerWidth);
    window.addEventListener("resize", poner);
    return () => window.removeEventListener("resize", poner);
  }, []);
  return ancho;
}
