// The tour's steps: one per sidebar entry, in sidebar order.
import { OCULTABLES, vyrsOrdenados } from "../menu";

export interface PasoTour {
  id: string;
  pagina: string;
  nombre: string;
  /** Product names are shown as written. */
  marca: boolean;
  color: string;
  pregunta: boolean;
  corto: string;
  largo: string;
}

const TEXTOS: Record<string, { pagina: string; corto: string; largo: string }> = {
  biblioteca: {
    pagina: "biblioteca",
    corto: "Todos tus juegos, de todas las tiendas, en un solo sitio.",
    largo: "Aquí están juntos los juegos de todas tus tiendas y los que añadas a mano. Con la flecha despliegas cada tienda por separado. Al abrir un juego ves su ficha, si corre bien en tu PC y sus partidas guardadas.",
  },
  recientes: {
    pagina: "recientes",
    corto: "Lo último que has jugado, para volver rápido.",
    largo: "Los juegos que has abierto últimamente, ordenados, para retomar una partida sin buscarla en la biblioteca.",
  },
  mias: {
    pagina: "mias",
    corto: "Tus horas y tu actividad jugando.",
    largo: "Tu historial como jugador: cuántas horas juegas, a qué juegos y cómo va cambiando con el tiempo.",
  },
  savevyr: {
    pagina: "savevyr",
    corto: "Copias de seguridad de tus partidas.",
    largo: "Hace copias de las partidas guardadas de tus juegos para que no las pierdas. Puedes volver a una copia anterior y, si conectas una nube, tenerlas también en otro PC.",
  },
  loot: {
    pagina: "loot",
    corto: "Juegos regalados por tiempo limitado en las tiendas.",
    largo: "Te enseña los juegos que las tiendas regalan por tiempo limitado y que te quedas para siempre. Marca los que ya tienes y si correrían bien en tu PC.",
  },
  shop: {
    pagina: "shop",
    corto: "Las tiendas de Steam, GOG y Epic en un solo sitio.",
    largo: "Mira las tiendas de Steam, GOG y Epic con filtros y lista de deseados. En la ficha de cada juego ves tu PC al lado, para saber cómo te iría antes de comprarlo.",
  },
  social: {
    pagina: "social",
    corto: "Directos y vídeos de los canales que sigues.",
    largo: "Sigue canales de Twitch, YouTube y Kick y mira sus directos y vídeos sin necesidad de cuenta.",
  },
  fix: {
    pagina: "fix",
    corto: "Arreglos para los fallos conocidos de cada juego.",
    largo: "Los fallos conocidos de cada juego y cómo solucionarlos, escritos y votados por la gente y traducidos a tu idioma.",
  },
  replay: {
    pagina: "replay",
    corto: "Guarda con una tecla lo último que has jugado.",
    largo: "Con Alt + F10 (se puede cambiar) guardas en vídeo lo último que ha pasado en tu partida. También puedes grabar, editar tus clips y hacer directos.",
  },
  bench: {
    pagina: "bench",
    corto: "Mide el rendimiento de tu PC.",
    largo: "Una prueba de procesador, RAM y gráfica. Compara tu resultado con el de otros usuarios y te dice dónde puedes mejorar.",
  },
  aim: {
    pagina: "aim",
    corto: "Calienta la puntería y prueba tu mirilla.",
    largo: "Una sala de tiro para calentar antes de jugar, con varios modos, tu evolución y un Hall of Fame. También sirve para probar tu mirilla.",
  },
  disk: {
    pagina: "biblioteca",
    corto: "Cuánto ocupa cada juego en tus discos.",
    largo: "Mira cuánto ocupa cada juego por disco y biblioteca, y encuentra los restos de juegos que ya desinstalaste para liberar espacio.",
  },
  emu: {
    pagina: "emu",
    corto: "Tus emuladores y juegos de consola, en la biblioteca.",
    largo: "Junta en la biblioteca los emuladores y juegos de consola que ya tienes, con copias automáticas de sus partidas. Todavía está en pruebas.",
  },
  tv: {
    pagina: "tv",
    corto: "Ve o juega en la TV de casa.",
    largo: "Lleva la imagen a la TV por la red de casa, sin internet y sin instalar nada en la TV. Todavía está en pruebas.",
  },
  remote: {
    pagina: "remote",
    corto: "Controla Kestrun desde el móvil.",
    largo: "Controla Kestrun y el PC desde el móvil por la red de casa: directos, grabación, estado del PC y vídeo. Se conecta con un QR. Todavía está en pruebas.",
  },
  proton: {
    pagina: "proton",
    corto: "Tus versiones de Proton, ordenadas.",
    largo: "Descarga GE-Proton, mira qué juegos usan cada versión y borra las que ya no use nadie.",
  },
  playvyr: {
    pagina: "biblioteca",
    corto: "Tus juegos a pantalla completa, para jugar con mando.",
    largo: "Una interfaz a pantalla completa pensada para el mando y el sofá. Se abre con F11, aunque lo quites del menú.",
  },
  chat: {
    pagina: "biblioteca",
    corto: "Discord, Steam y TeamSpeak juntos.",
    largo: "Habla por Discord, Steam y TeamSpeak sin salir de Kestrun. Inicias sesión en la página oficial de cada servicio: Kestrun nunca te pide la contraseña.",
  },
  hud: {
    pagina: "hud",
    corto: "Datos de tu PC y una mirilla encima del juego.",
    largo: "Enseña los FPS, las temperaturas y otros datos encima del juego, y te deja diseñar tu propia mirilla.",
  },
  estadisticas: {
    pagina: "estadisticas",
    corto: "Cómo es el hardware de la comunidad.",
    largo: "Lo que comparte la comunidad: qué hardware se usa más y cómo está el tuyo comparado con los demás.",
  },
  caja: {
    pagina: "biblioteca",
    corto: "Te toca un juego de tu biblioteca.",
    largo: "Para cuando no sabes a qué jugar: abres una caja y te toca un juego de tu biblioteca. Tienes varias tiradas al día.",
  },
  potato: {
    pagina: "biblioteca",
    corto: "Kestrun en su forma más ligera.",
    largo: "Cambia a la interfaz más sencilla: tus juegos y un botón para abrirlos, sin imágenes, sin efectos y sin nada de fondo.",
  },
  opciones: {
    pagina: "biblioteca",
    corto: "Aquí se ajusta todo lo demás.",
    largo: "Idioma, aspecto, cómo arranca Kestrun, tus datos y mucho más. En General → Menú lateral puedes volver a poner lo que quites ahora y ordenar los Vyrs.",
  },
};

const PROPIOS: Record<string, { color: string; nombre: string; fijo?: boolean; marca?: boolean }> = {
  biblioteca: { color: "#ff9000", nombre: "Biblioteca", fijo: true },
  recientes: { color: "#1de9d0", nombre: "Jugados hace poco" },
  mias: { color: "#ff5fb8", nombre: "Mi resumen" },
  chat: { color: "#ff5fb8", nombre: "Chat", marca: true },
  hud: { color: "#ff3b3b", nombre: "HUD y mirilla" },
  estadisticas: { color: "#3d9bff", nombre: "Estadísticas" },
  caja: { color: "#ffd23f", nombre: "Caja de la suerte" },
  potato: { color: "#ffd23f", nombre: "POTATO MODE", marca: true },
  opciones: { color: "#b06bff", nombre: "Opciones", fijo: true },
};

export function pasosTour(ordenVyrs?: readonly string[] | null, areas?: readonly string[] | null): PasoTour[] {
  const ocultables = OCULTABLES.map((o) => o.clave);
  const propio = (id: string): PasoTour => {
    const p = PROPIOS[id];
    return {
      id,
      pagina: TEXTOS[id].pagina,
      nombre: p.nombre,
      marca: p.marca === true,
      color: p.color,
      pregunta: !p.fijo && ocultables.includes(id),
      corto: TEXTOS[id].corto,
      largo: TEXTOS[id].largo,
    };
  };
  const vyrs = vyrsOrdenados(ordenVyrs, areas).map<PasoTour>((v) => ({
    id: v.clave,
    pagina: TEXTOS[v.clave].pagina,
    nombre: v.nombre,
    marca: true,
    color: v.color,
    pregunta: true,
    corto: TEXTOS[v.clave].corto,
    largo: TEXTOS[v.clave].largo,
  }));
  return [
    propio("biblioteca"),
    propio("recientes"),
    propio("mias"),
    ...vyrs,
    ...["chat", "hud", "estadisticas", "caja", "potato", "opciones"].map(propio),
  ];
}

/** Every text of the tour, for the translation tables. */
export const TEXTOS_TOUR = [
  ...Object.values(TEXTOS).flatMap((t) => [t.corto, t.largo]),
  ...Object.values(PROPIOS)
    .filter((p) => !p.marca)
    .map((p) => p.nombre),
];
