#!/usr/bin/env bash
# Memory of the pages a player visits all day, in the real program: its window on a virtual
# screen, the pages that hold the most (Replayvyr's Live tab, HUD and crosshair, Aimvyr, the
# docked Chat with a page of its own) visited `rondas` times each through the sidebar, as a user
# does, the library in between. After each round the page is left on the library for a while and
# the first web process's anonymous memory (RssAnon of /proc/PID/status), the program's and the
# number of web processes are read. Goal: the last round within 10 % of the first. No gate: it
# prints.
#   perf/paginas_memoria.sh [the window tests' program] [rounds]
# The program is the one with the window drive (build/release/prueba_ventana/kestrun). It runs
# inside a network namespace of its own when it can make one, so its ports never meet others'.
set -euo pipefail

raiz="$(cd "$(dirname "$0")/.." && pwd)"
programa="$(realpath "${1:-$raiz/build/release/prueba_ventana/kestrun}")"
rondas="${2:-50}"
# Seconds on the library after a round, for the engine to collect what the pages left.
asiento="${KESTRUN_ASIENTO:-6}"
for p in Xvfb openbox python3; do
  command -v "$p" >/dev/null || { echo "falta $p: bash scripts/dependencias.sh" >&2; exit 1; }
done
[ -x "$programa" ] || { echo "no está $programa" >&2; exit 1; }

if [ -z "${KESTRUN_EN_RED_PROPIA:-}" ] && unshare -n true 2>/dev/null; then
  exec unshare -n env KESTRUN_EN_RED_PROPIA=1 bash -c 'ip link set lo up; exec "$0" "$@"' "$0" "$programa" "$rondas"
fi

# shellcheck source=apoyo/procesos.sh
. "$(dirname "$0")/apoyo/procesos.sh"

tmp="$(mktemp -d)"
hijos=()
limpiar() {
  local p
  for p in "${hijos[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${hijos[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap limpiar EXIT

# The screen: KESTRUN_PANTALLA names its number on a machine shared with other runs.
pantalla="${KESTRUN_PANTALLA:-22}"
Xvfb ":$pantalla" -screen 0 1600x900x24 -nolisten tcp 2>/dev/null &
hijos+=($!)
for _ in $(seq 100); do [ -S "/tmp/.X11-unix/X$pantalla" ] && break; sleep 0.1; done
export DISPLAY=":$pantalla"
openbox --sm-disable >/dev/null 2>&1 &
hijos+=($!)

# The chat service's page: a small page of another origin on loopback, as Discord would be.
mkdir -p "$tmp/chat"
printf '<!doctype html><title>chat</title><body><p>chat</p><script>setInterval(()=>{},1000)</script>' >"$tmp/chat/index.html"
puerto=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server "$puerto" --bind 127.0.0.1 --directory "$tmp/chat" >/dev/null 2>&1 &
hijos+=($!)

mkdir -p "$tmp/appdata/com.vornelle.kestrun" "$tmp/home" "$tmp/run"
chmod 700 "$tmp/run"
printf '{"bienvenida":true,"bandeja":false}' >"$tmp/appdata/com.vornelle.kestrun/general.json"

# KESTRUN_PAGINAS="aim hud" visits only those pages (directos hud aim chat), to find the one that keeps memory.
cat >"$tmp/guion.js" <<FIN
const rondas = $rondas;
const elegidas = '${KESTRUN_PAGINAS:-}'.split(' ').filter(Boolean);
const marca = (r) => '$tmp/sigue-' + r;
FIN
cat >>"$tmp/guion.js" <<'FIN'
const pausa = (ms) => new Promise((r) => setTimeout(r, ms));
const visitas = [
  {nombre: 'directos', hacer: async (k) => {
    await k.ir('replay');
    await k.clic('[data-pestana="directos"]');
    const aviso = await k.hasta(() => document.querySelector('.dialogo button'), 3000).catch(() => null);
    if (aviso) aviso.click();
    await k.hasta(() => document.querySelector('[data-chat-pantalla], [data-empezar]'), 30000, 'the Live tab');
    await pausa(1500);
    return true;
  }},
  {nombre: 'hud', hacer: async (k) => {
    await k.ir('hud');
    await pausa(800);
    await k.clic('[data-pestana-boton="mirilla"]');
    await pausa(800);
    return true;
  }},
  {nombre: 'aim', hacer: async (k) => {
    await k.ir('aim');
    await k.hasta(() => document.querySelector('canvas'), 30000, 'the room');
    await pausa(1500);
    return true;
  }},
  {nombre: 'chat', hacer: async (k) => {
    // Right after the start the page may not know yet that the chat is docked: the user clicks again.
    for (let i = 0; ; i++) {
      await k.clic('.barra-lateral [data-tour="chat"] .entrada-menu-boton');
      if (await k.hasta(() => document.querySelector('.chat-acoplado'), 3000).catch(() => null)) break;
      if (i === 10) throw new Error('the Chat page never opened');
    }
    await k.invocar('abrir_chats', {servicio: 'discord', conectar: true});
    await pausa(1500);
    return true;
  }},
  {nombre: 'biblioteca', hacer: async (k) => {
    await k.ir('biblioteca');
    await pausa(300);
    return true;
  }},
];
const pasos = [];
for (let r = 1; r <= rondas; r++) {
  for (const v of visitas) if (!elegidas.length || elegidas.includes(v.nombre) || v.nombre === 'biblioteca') pasos.push({nombre: `${v.nombre}_${r}`, hacer: v.hacer});
  pasos.push({nombre: `ronda_${r}`, hacer: async () => r});
  pasos.push({nombre: `medida_${r}`, nativo: 'esperar', ruta: marca(r)});
}
pasos.push({nombre: 'salir', hacer: async (k) => {
  const cerrar = await k.hasta(() => document.querySelector('button.boton-ventana[title="Close"]'), 10000, 'the close button');
  setTimeout(() => cerrar.click(), 0);
  return true;
}});
window.__pasos = pasos;
FIN

APPDATA="$tmp/appdata" LOCALAPPDATA="$tmp/local" HOME="$tmp/home" USERPROFILE="$tmp/home" \
  XDG_CONFIG_HOME="$tmp/appdata" XDG_DATA_HOME="$tmp/local" XDG_CACHE_HOME="$tmp/cache" \
  XDG_RUNTIME_DIR="$tmp/run" KESTRUN_PRUEBA_VENTANA=1 KESTRUN_PRUEBA_GUION="$tmp/guion.js" NO_AT_BRIDGE=1 \
  KESTRUN_DESCARGAS_URL="http://127.0.0.1:1/" KESTRUN_DIRECCION_DISCORD="http://127.0.0.1:$puerto/" \
  WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 \
  "$programa" >"$tmp/salida.txt" 2>"$tmp/errores.txt" &
pid=$!
hijos+=($pid)

# RssAnon in KiB of the first web process (the oldest: the main window's), and of the program.
anonima() { awk '/^RssAnon:/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
primera_web() {
  local p n
  while read -r p n; do
    case "$n" in WebKitWebProces*) echo "$p"; return ;; esac
  done < <(arbol "$pid")
}
cuenta_web() { arbol "$pid" | grep -c ' WebKitWebProces' || true; }

[ -n "${KESTRUN_FOTO:-}" ] && (sleep 12; import -window root "$KESTRUN_FOTO" 2>/dev/null) &
echo "programa: $programa"
echo "carga: $(uptime)"
printf "%6s %12s %12s %5s\n" ronda web_MiB programa_MiB webs
for r in $(seq 1 "$rondas"); do
  for _ in $(seq 1 6000); do
    kill -0 "$pid" 2>/dev/null || { echo "el programa terminó" >&2; tail -5 "$tmp/salida.txt" >&2; exit 1; }
    grep -q "\"nombre\":\"ronda_$r\"" "$tmp/salida.txt" && break
    grep -q '"paso":"\(guion_fallido\|tiempo_agotado\|error\)"' "$tmp/salida.txt" && { tail -3 "$tmp/salida.txt" >&2; exit 1; }
    sleep 0.1
  done
  sleep "$asiento"
  web=$(primera_web)
  w=$(anonima "$web")
  printf "%6s %12s %12s %5s\n" "$r" "$(kib_a_mib "$w")" "$(kib_a_mib "$(anonima "$pid")")" "$(cuenta_web)"
  echo "$w" >>"$tmp/medidas"
  touch "$tmp/sigue-$r"
done
# One reading moves with the collector's moment by several MiB either way: the last ten rounds'
# median says where the process has settled, their largest how far it strays.
sort -n <(tail -10 "$tmp/medidas") >"$tmp/ultimas"
awk -v a="$(head -1 "$tmp/medidas")" -v n="$(wc -l <"$tmp/ultimas")" 'NR == int((n + 1) / 2) { m = $1 } { x = $1 } END {
  printf "primera ronda %.1f MiB; últimas %d: mediana %.1f MiB (%+.1f %%), máxima %.1f MiB (%+.1f %%)\n",
    a / 1024, n, m / 1024, (m - a) * 100 / a, x / 1024, (x - a) * 100 / a }' "$tmp/ultimas"
for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
