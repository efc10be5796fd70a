// Texts the pages translate from tables rather than from literals at the call, gathered for
// the check that every table covers them.
import { FILAS_PLAYVYR, OPCIONES_MANDO, ORDENES_PLAYVYR, apartadosPlayvyr } from "./mando";
import { TEXTOS_MENU } from "./menu";
import { APARTADOS_NUBE } from "./vistas/AvisosPartidas";
import { EXTRAS_PLUS, MOTIVOS_CONTRIBUCION, SECCIONES } from "./vistas/Opciones";
import { TEXTOS_TOUR } from "./vistas/pasosTour";
import { FILTROS_REQUISITOS, NIVELES } from "./vistas/requisitos";
import { NOMBRE_CALIDAD } from "./vistas/comunidad";
import { NOMBRES_METRICAS } from "./vistas/opciones/tuPc";
import { NOTAS_MANDO, SITUACIONES, VALORACIONES } from "./vistas/paginas/emuvyr/emuvyr";
import { NOMBRES_REGION } from "./regiones";
import { FASES, GRUPOS, NOMBRES_SENSORES, PUNTOS_LAB, SERIES, TEXTOS_MEDIDAS } from "./vistas/paginas/bench/bench";
import { TEXTOS_LAB } from "./vistas/paginas/bench/Laboratorio";
import { TEXTOS_OPCIONES } from "./vistas/paginas/bench/OpcionesEstres";
import { TEXTOS_HALL } from "./vistas/paginas/aimvyr/hall";
import { TEXTOS_ENTRENAR } from "./vistas/paginas/aimvyr/PestanaEntrenar";
import { ALTURAS, FONDOS } from "./vistas/paginas/aimvyr/visibilidad";
import { TEXTOS_HUD } from "./vistas/paginas/hud/hud";
import { TEXTOS_ASPECTO, TEXTOS_BATERIAS } from "./vistas/paginas/hud/PestanaHud";
import { TEXTOS_MIRILLA } from "./vistas/paginas/hud/PestanaMirilla";
import { TEXTOS_TVVYR } from "./vistas/paginas/tvvyr/tvvyr";

const MARCAS = /vyr$|^(Chat|Xbox|PlayStation|Switch|POTATO MODE\+?)$/;

export function textosDinamicos(): string[] {
  const todos = [
    ...TEXTOS_HUD,
    ...TEXTOS_TVVYR,
    ...TEXTOS_BATERIAS,
    ...TEXTOS_ASPECTO,
    ...TEXTOS_MIRILLA,
    ...TEXTOS_MENU,
    ...Object.values(NOMBRE_CALIDAD),
    ...TEXTOS_TOUR,
    ...SECCIONES.filter((s) => !s.marca).map((s) => s.nombre),
    ...SECCIONES.map((s) => s.descripcion),
    ...Object.values(MOTIVOS_CONTRIBUCION),
    ...EXTRAS_PLUS.map((e) => e.nombre),
    ...OPCIONES_MANDO.map((o) => o.nombre),
    ...ORDENES_PLAYVYR.map((o) => o.nombre),
    ...FILAS_PLAYVYR.map((f) => f.nombre),
    ...apartadosPlayvyr(null).map((a) => a.nombre),
    ...APARTADOS_NUBE.filter((a) => !a.marca).map((a) => a.nombre),
    ...FILTROS_REQUISITOS.map((f) => f.nombre),
    ...Object.values(NIVELES).flatMap((n) => [n.etiqueta, n.explicacion]),
    ...Object.values(NOMBRES_METRICAS),
    ...Object.values(FASES),
    ...Object.values(GRUPOS),
    ...NOMBRES_SENSORES,
    ...PUNTOS_LAB.map((p) => p.nombre),
    ...SERIES.map((s) => s.nombre),
    ...TEXTOS_LAB,
    ...TEXTOS_MEDIDAS,
    ...TEXTOS_OPCIONES,
    ...Object.values(SITUACIONES).map((s) => s.texto),
    ...Object.values(NOTAS_MANDO),
    ...Object.values(VALORACIONES).map((v) => v.texto),
    ...Object.values(NOMBRES_REGION),
    ...Object.values(TEXTOS_HALL),
    ...TEXTOS_ENTRENAR,
    ...FONDOS,
    ALTURAS[0].etiqueta,
    "Intro",
  ];
  return [...new Set(todos.filter((t) => !MARCAS.test(t)))];
}
