#!/usr/bin/env bash
# A stream as a streamer sends it, side by side with ffmpeg in one run: the real program (its window
# on a virtual 1280×720 screen with a window manager, a private PulseAudio) streams the desktop at
# 720p30 to nginx's RTMP module for `segundos` seconds with its window visible, then again with it
# minimised, while ffplay shows a flash with a beep every second in the screen's top-left corner;
# then `ffmpeg -re` publishes that same flash and beep source to the same server. While the program
# streams, ffmpeg also records the same corner of the screen and the same sound (x11grab and
# pulse) as an observer. For each received stream and each observer's file it prints:
#   - frames received of frames due on the 30 fps grid, and the grid's gaps;
#   - the lines `ffmpeg -v error -i received -f null -` prints (goal: 0);
#   - the beep minus the flash (goal: every one within ±45 ms): median, min, max, how many over;
#   - for the program's streams, the lost frames its summary showed beside the gaps (goal: within
#     one frame of each other).
# ffplay plays the source against its own audio clock, so its own output latency is in the
# program's figures and not in ffmpeg's; a flash is seen from the first captured frame after it
# starts, so the program's figures also carry up to one frame (33 ms) of the capture's phase.
#   perf/directo_sincronia.sh [the window tests' program] [seconds]
# The program is the one with the window drive (cmake --build --preset perf --target
# kestrun_prueba_ventana). No gate: it prints.
set -euo pipefail

raiz="$(cd "$(dirname "$0")/.." && pwd)"
programa="$(realpath "${1:-$raiz/build/perf/prueba_ventana/kestrun}")"
segundos="${2:-30}"
for p in Xvfb openbox pulseaudio nginx ffplay ffmpeg ffprobe dbus-run-session; do
  command -v "$p" >/dev/null || { echo "falta $p: bash scripts/dependencias.sh" >&2; exit 1; }
done
[ -f /usr/lib/nginx/modules/ngx_rtmp_module.so ] || { echo "falta libnginx-mod-rtmp: bash scripts/dependencias.sh" >&2; exit 1; }
[ -x "$programa" ] || { echo "no está $programa" >&2; exit 1; }

tmp="$(mktemp -d)"
hijos=()
limpiar() {
  local p
  for p in "${hijos[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${hijos[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap limpiar EXIT

# The screen and its window manager (minimising is its work).
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$tmp/pantalla" 2>/dev/null &
hijos+=($!)
for _ in $(seq 100); do [ -s "$tmp/pantalla" ] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$tmp/pantalla")"
openbox --sm-disable >/dev/null 2>&1 &
hijos+=($!)

# The sound server: a null output, whose monitor the program records the desktop's sound from.
mkdir -p "$tmp/pulse/run"
chmod 700 "$tmp/pulse/run"
env -u DBUS_SESSION_BUS_ADDRESS HOME="$tmp/pulse" XDG_RUNTIME_DIR="$tmp/pulse/run" PULSE_RUNTIME_PATH="$tmp/pulse/run" \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --realtime=no --high-priority=no \
  -L "module-native-protocol-unix socket=$tmp/pulse/nativo auth-anonymous=1" \
  -L "module-null-sink sink_name=nulo rate=48000 channels=2" >/dev/null 2>&1 &
hijos+=($!)
export PULSE_SERVER="unix:$tmp/pulse/nativo"
for _ in $(seq 100); do [ -S "$tmp/pulse/nativo" ] && break; sleep 0.1; done

# The server, recording each stream under its key.
puerto=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
mkdir -p "$tmp/nginx" "$tmp/grabado"
cat >"$tmp/nginx/nginx.conf" <<FIN
load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;
daemon off;
master_process off;
pid $tmp/nginx/nginx.pid;
error_log $tmp/nginx/error.log info;
events {}
rtmp {
  server {
    listen 127.0.0.1:$puerto;
    application app {
      live on;
      record all;
      record_path $tmp/grabado;
      record_unique off;
    }
  }
}
FIN
nginx -p "$tmp/nginx" -c "$tmp/nginx/nginx.conf" &
hijos+=($!)
for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$puerto") 2>/dev/null && break; sleep 0.1; done

# The source: a white flash of 100 ms with a 1 kHz beep over the same 100 ms, every second.
fuente() {  # frame rate
  echo "color=c=black:s=320x240:r=$1,geq=lum='if(lt(mod(T,1),0.1),235,16)':cb=128:cr=128[out0];aevalsrc='if(lt(mod(t,1),0.1),0.5*sin(2*PI*1000*t),0)':s=48000[out1]"
}
SDL_AUDIODRIVER=pulseaudio ffplay -hide_banner -loglevel error -noborder -alwaysontop -left 0 -top 0 -f lavfi "$(fuente 60)" </dev/null &
hijos+=($!)

# The program's steps: the server and 720p30 set as the user sets them, a stream with the window
# visible, one with it minimised, each until this script says its seconds are over.
cat >"$tmp/guion.js" <<FIN
const servidor = 'rtmp://127.0.0.1:$puerto/app';
const fin = {visible: '$tmp/fin_visible', oculta: '$tmp/fin_oculta'};
FIN
cat >>"$tmp/guion.js" <<'FIN'
const destino = async (k) => ((await k.invocar('replay_directo_estado')).destinos || []).find(d => d.id === 'otro');
const emitir = (clave) => ({nombre: 'empezar_' + clave, hacer: async (k) => {
  await k.invocar('replay_directo_guardar', {plataforma: 'otro', servidor, clave, mbps: 6, resolucion: '720', fps: 30});
  await k.clic('[data-empezar]');
  await k.hasta(() => document.querySelector('[data-destino="otro"][data-fase="directo"]'), 120000, 'the stream on air');
  return true;
}});
const parar = (clave) => ({nombre: 'parar_' + clave, hacer: async (k) => {
  const antes = await destino(k);
  await k.clic('[data-parar]');
  const resumen = await k.hasta(() => document.querySelector('[data-resumen]'), 120000, 'the summary');
  const texto = resumen.innerText;
  const boton = [...resumen.querySelectorAll('button')].pop();
  if (boton) boton.click();
  return {clave, enviadas: antes && antes.enviadas, perdidas: antes && antes.perdidas, resumen: texto};
}});
window.__pasos = [
  {nombre: 'preparar', hacer: async (k) => {
    await k.invocar('replay_directo_guardar', {plataforma: 'otro', servidor, clave: 'visible', mbps: 6, resolucion: '720', fps: 30});
    await k.invocar('replay_directo_elegir', {plataformas: ['otro']});
    await k.ir('replay');
    await k.clic('[data-pestana="directos"]');
    const aviso = await k.hasta(() => document.querySelector('.dialogo button'), 5000).catch(() => null);
    if (aviso) aviso.click();
    await k.hasta(() => document.querySelector('[data-empezar]:not([disabled])'), 30000, 'the start button');
    return true;
  }},
  emitir('visible'),
  {nombre: 'esperar_visible', nativo: 'esperar', ruta: fin.visible},
  parar('visible'),
  {nombre: 'minimizar', nativo: 'minimizar'},
  emitir('oculta'),
  {nombre: 'esperar_oculta', nativo: 'esperar', ruta: fin.oculta},
  parar('oculta'),
  {nombre: 'restaurar', nativo: 'restaurar'},
  {nombre: 'salir', hacer: async (k) => {
    const cerrar = await k.hasta(() => document.querySelector('button.boton-ventana[title="Close"]'), 10000, 'the close button');
    setTimeout(() => cerrar.click(), 0);
    return true;
  }},
];
FIN

casa="$tmp/casa"
mkdir -p "$casa/home" "$casa/run" "$casa/appdata/com.vornelle.kestrun"
chmod 700 "$casa/run"
# The welcome seen before; closing the window ends the program.
echo '{"bienvenida":true,"bandeja":false}' >"$casa/appdata/com.vornelle.kestrun/general.json"
env APPDATA="$casa/appdata" LOCALAPPDATA="$casa/local" HOME="$casa/home" USERPROFILE="$casa/home" \
  XDG_CONFIG_HOME="$casa/appdata" XDG_DATA_HOME="$casa/local" XDG_CACHE_HOME="$casa/cache" XDG_RUNTIME_DIR="$casa/run" \
  KESTRUN_PRUEBA_VENTANA=1 KESTRUN_PRUEBA_GUION="$tmp/guion.js" KESTRUN_DESCARGAS_URL=http://127.0.0.1:1/ \
  WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1 LANG=en_US.UTF-8 \
  dbus-run-session -- "$programa" >"$tmp/pasos.jsonl" 2>"$tmp/programa.err" &
principal=$!
hijos+=($principal)

# Each stream lasts `segundos` from the first bytes the server records of it. Meanwhile ffmpeg
# records the same corner of the same screen and the same sound, as an observer beside the
# program: a flash out of step in both was out of step on the screen, not in the program.
for clave in visible oculta; do
  while ! [ -s "$tmp/grabado/$clave.flv" ]; do
    kill -0 "$principal" 2>/dev/null || { echo "el programa acabó antes de emitir ($clave):" >&2; tail -5 "$tmp/pasos.jsonl" >&2; exit 1; }
    sleep 0.2
  done
  ffmpeg -v error -f x11grab -draw_mouse 0 -framerate 30 -video_size 320x240 -i "$DISPLAY+0,0" -f pulse -i nulo.monitor \
    -t "$segundos" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -ar 48000 -ac 2 -y "$tmp/observado_$clave.mkv" </dev/null &
  observador=$!
  sleep "$segundos"
  touch "$tmp/fin_$clave"
  wait "$observador" || true
done
wait "$principal" || { echo "el programa acabó con error:" >&2; tail -5 "$tmp/pasos.jsonl" >&2; exit 1; }

# ffmpeg publishing the same source at its own pace, 720p30.
ffmpeg -v error -re -f lavfi -i "$(fuente 30)" -t "$segundos" -vf pad=1280:720:0:0 -c:v libx264 -preset veryfast -g 60 \
  -pix_fmt yuv420p -c:a aac -ar 48000 -ac 2 -b:a 160k -f flv "rtmp://127.0.0.1:$puerto/app/ffmpeg"
sleep 1  # nginx closes its recording once the publisher has gone

tiempos_video() { ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 "$1" | grep -v '^N/A' | sort -g; }
# "received due gaps" on the 30 fps grid.
cuadros() {
  tiempos_video "$1" | awk 'NR==1 {p=$1; a=$1; n=1; next} {d=int(($1-p)*30+0.5); if (d>1) h+=d-1; p=$1; n++}
    END {printf "%d %d %d\n", n, int((p-a)*30+0.5)+1, h+0}'
}
errores_ffmpeg() { ffmpeg -v error -i "$1" -f null - 2>&1 | wc -l; }
# Beep minus flash in ms, one a line: flashes from the mean luma of the flash area crossing
# halfway, beeps from 10 ms of sound crossing -40 dB; each flash paired with the beep nearest to it
# within half a second.
desfases() {
  local d
  d="$(mktemp -d -p "$tmp")"
  ffmpeg -v error -i "$1" -filter_complex \
    "[0:v]crop=200:150:60:45,signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=$d/v.txt[v];[0:a]aresample=48000,asetnsamples=n=480:p=0,astats=metadata=1:reset=1,ametadata=print:key=lavfi.astats.Overall.RMS_level:file=$d/a.txt[a]" \
    -map '[v]' -map '[a]' -f null - 2>/dev/null
  awk '/pts_time/ {split($3,x,":"); t=x[2]} /YAVG/ {split($1,y,"="); s=(y[2]>125); if (s && !arriba) print t; arriba=s}' "$d/v.txt" >"$d/destellos"
  awk '/pts_time/ {split($3,x,":"); t=x[2]} /RMS_level/ {split($1,y,"="); s=(y[2]!="-inf" && y[2]>-40); if (s && !arriba) print t; arriba=s}' "$d/a.txt" >"$d/pitidos"
  # With a second argument, each pair as "offset flash beep" (seconds in the stream).
  awk -v todo="${2:-}" 'NR==FNR {p[n++]=$1; next} {m=1e9; for (i=0;i<n;i++) {x=p[i]-$1; if ((x<0?-x:x) < (m<0?-m:m)) m=x}
    if ((m<0?-m:m) < 0.5) { if (todo) printf "%.0f %.3f %.3f\n", m*1000, $1, $1+m; else printf "%.0f\n", m*1000 } }' "$d/pitidos" "$d/destellos"
}
# "median min max over-45 count"
resumir() { sort -g | awk '{v[n++]=$1; if ($1>45||$1<-45) f++} END {if (!n) {print "- - - - 0"; exit}
  printf "%d %d %d %d %d\n", v[int((n-1)/2)], v[0], v[n-1], f+0, n}'; }

printf '%-22s %9s %6s %6s %8s %22s %9s %s\n' "stream" "received" "due" "gaps" "ff_err" "A/V ms med/min/max" ">45ms" "lost (summary)"
for clave in visible observado_visible oculta observado_oculta ffmpeg; do
  f="$tmp/grabado/$clave.flv"
  [ "${clave#observado_}" != "$clave" ] && f="$tmp/$clave.mkv"
  read -r recibidos debidos huecos < <(cuadros "$f")
  errores=$(errores_ffmpeg "$f")
  read -r mediana minimo maximo fuera n < <(desfases "$f" | resumir)
  perdidas="-"
  if [ "$clave" = visible ] || [ "$clave" = oculta ]; then
    perdidas=$(jq -rR --arg c "$clave" 'fromjson? | select(.paso=="guion" and .nombre==("parar_"+$c)) | .resultado.resumen' "$tmp/pasos.jsonl" \
      | grep -oE 'Lost frames: [0-9]+' | grep -oE '[0-9]+' | head -1 || true)
  fi
  case $clave in
    visible) nombre="program, window shown" ;; oculta) nombre="program, minimised" ;;
    observado_visible) nombre="  ffmpeg x11grab beside" ;; observado_oculta) nombre="  ffmpeg x11grab beside" ;; *) nombre="ffmpeg -re" ;;
  esac
  printf '%-22s %9s %6s %6s %8s %22s %9s %s\n' "$nombre" "$recibidos" "$debidos" "$huecos" "$errores" "$mediana/$minimo/$maximo" "$fuera of $n" "$perdidas"
done
# KESTRUN_DESFASES=1: every flash over ±45 ms, with where its flash and its beep fall against the
# second's grid of the stream's other flashes and beeps (their median phase): the side that moved
# is the one off its grid.
if [ -n "${KESTRUN_DESFASES:-}" ]; then
  for clave in visible oculta ffmpeg observado_visible observado_oculta; do
    f="$tmp/grabado/$clave.flv"
    [ "${clave#observado_}" != "$clave" ] && f="$tmp/$clave.mkv"
    desfases "$f" todo >"$tmp/pares"
    mf=$(awk '{print $2-int($2)}' "$tmp/pares" | sort -g | awk '{v[n++]=$1} END {print v[int((n-1)/2)]}')
    mb=$(awk '{print $3-int($3)}' "$tmp/pares" | sort -g | awk '{v[n++]=$1} END {print v[int((n-1)/2)]}')
    awk -v c="$clave" -v mf="$mf" -v mb="$mb" '$1>45 || $1< -45 {
      printf "%s: %+d ms at %.3f s: flash %+.0f ms off its grid, beep %+.0f ms off its grid\n", c, $1, $2, ($2-int($2)-mf)*1000, ($3-int($3)-mb)*1000 }' "$tmp/pares"
  done
fi
