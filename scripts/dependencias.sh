#!/usr/bin/env bash
# Installs every Debian and npm package the build, the application and the tests need.
# Idempotent: asks apt only for what is missing, and npm only when web/node_modules is stale.
set -euo pipefail
cd "$(dirname "$0")/.."

paquetes=(
  # build
  cmake ninja-build ccache g++ lld pkg-config git
  # core libraries
  nlohmann-json3-dev libsqlite3-dev sqlite3 libcurl4-openssl-dev libssl-dev libasio-dev libsodium-dev
  libfmt-dev libre2-dev libzip-dev zlib1g-dev libbrotli-dev libzstd-dev liblzma-dev libpng-dev
  # images: covers the user picks are checked, decoded and stored reduced
  libjpeg-dev libwebp-dev
  # shell: GTK3 + WebKitGTK, tray, X11
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libx11-dev libxtst-dev libxrandr-dev libxcb1-dev
  # the full-screen test of the foreground window asks RandR for the monitors over xcb, and
  # X-Resource for the process of a window that does not name it (many Wine windows)
  libxcb-randr0-dev libxcb-res0-dev
  # shell actions at run time: xdg-open, and gdbus to ask the file manager to show a file
  xdg-utils libglib2.0-bin
  # the recorder's encoders: libavcodec's software encoders and the VAAPI render nodes that encode
  libavcodec-dev libavutil-dev libswscale-dev libva-dev
  # the stream's scenes drawn on the CPU
  libcairo2-dev libpango1.0-dev
  # the recorder's sound: PulseAudio's client library (PipeWire's pulse server speaks it too) and
  # speexdsp's preprocessor that cleans the microphone
  libpulse-dev libspeexdsp-dev
  # the recorder's screen capture on X11: shared-memory pictures, damage reports, the pointer's image
  libxcb-shm0-dev libxcb-damage0-dev libxcb-xfixes0-dev libxcb-shape0-dev
  # the recorder's keys: raw key and side-button events from XInput2, gamepads through SDL2's
  # game-controller layer; the key tests press keys with xdotool
  libxi-dev libsdl2-dev xdotool
  # the GPU benchmark window's tests ask its window manager to close it; perf/ sets it beside glmark2
  wmctrl glmark2-x11
  # peripherals' batteries: vendor protocols over the kernel's hidraw nodes through hidapi
  libhidapi-dev
  # the potato interface: an immediate-mode toolkit painted on the processor into an X11 window
  # through shared memory (MIT-SHM), its faces found through fontconfig, Arabic joined by FriBidi
  libimgui-dev libxext-dev libfontconfig-dev libfribidi-dev
  # perf/ compares the encoders with the ffmpeg command line; tests check written files with ffprobe;
  # the capture test splits one Xvfb screen into two monitors with xrandr; mkvinfo reads the clips;
  # mediainfo is a second, independent reader of the exported clips
  ffmpeg x11-xserver-utils mkvtoolnix mediainfo
  # faces for every language the page ships: Chinese and Japanese (Noto CJK), Arabic (Noto core);
  # a fresh desktop may have none of them and draws those labels as empty boxes
  fonts-noto-cjk fonts-noto-core
  # media in the web view (clips): the web engine plays through GStreamer (WebM/VP8 demuxer and decoder;
  # H.264 and AAC, which the recorder writes, through the libav plugin)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  # tests
  googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth x11-utils chromium
  # a tray for Xvfb, to look at the tray icon's menu in the real program: the indicator library
  # falls back to an XEmbed icon where no StatusNotifier host runs, and trayer embeds it
  trayer
  # an X server whose screen changes size through RandR (Xvfb's cannot), for the recording tests
  tigervnc-standalone-server
  # the updater and rules database tests make their keys and signatures with the real signing tool
  minisign
  # the live publisher is tested against real peers on loopback: nginx's RTMP module, stunnel in
  # front of it for RTMPS and of a python WebSocket echo server, and the ca-certificates the
  # program's stored root authorities are made from
  nginx-light libnginx-mod-rtmp stunnel4 python3-websockets ca-certificates
  # the frame-capture test measures glxgears (Mesa's software OpenGL) under the preload library
  mesa-utils libgl1-mesa-dri
  # and vkcube (Mesa's software Vulkan) under the frame-capture layer, which builds on the Vulkan headers
  libvulkan-dev mesa-vulkan-drivers vulkan-tools
  # the compute-only GPU child: its programs are GLSL compiled to SPIR-V at build time; its tests run
  # on Mesa's software card under Vulkan's validation layer, and perf/ sets it beside clpeak on pocl
  glslang-tools vulkan-validationlayers clpeak pocl-opencl-icd
  # the sound tests start their own PulseAudio server and play a tone made with sox into it
  pulseaudio pulseaudio-utils sox
  # the window tests give the program a session bus of its own (dbus-run-session); the battery
  # tests put BlueZ's mock (python3-dbusmock's bluez5 template) on a private bus
  dbus-bin dbus-daemon dbus-session-bus-common python3-dbusmock
  # the window test encodes its video clip
  gstreamer1.0-tools
  # save copies are judged by Debian's own zip tools; perf/ compares the copy writer with zip
  unzip zip
  # the hardware inventory names graphics adapters from the PCI id list; its tests check our
  # EDID and SMBIOS readers against Debian's own decoders
  hwdata edid-decode dmidecode
  # perf/ compares the image codec's reduction with ImageMagick's and makes its pictures with it
  imagemagick
  # perf/ compares the stream preview's JPEG encoding with cjpeg
  libjpeg-turbo-progs
  # hardware error counts read the kernel's messages from the system journal; the desktop's error
  # sound plays through libcanberra; the window-restore test needs a window manager; the journal
  # reader's test writes its journal file with systemd-journal-remote
  libsystemd-dev libcanberra-gtk3-dev openbox systemd-journal-remote
  # the HUD over a game in the real program is looked at with a compositing manager running
  xcompmgr
  # the emulator front end looks inside game files: FLAC audio hunks of compressed CD images
  # (zlib, LZMA and zstd are above), and the single file of a zip or 7z archive through libarchive
  libflac-dev libarchive-dev
  # the emulator front end's title keys: full Unicode lower-casing and character classes (ICU)
  libicu-dev
  # its tests make their disc images, compressed images and archives with Debian's own tools
  xorriso mame-tools 7zip
  # the emulator search's start-up test finds emulators installed from Debian and their cores; the
  # automatic save-state test has RetroArch save a state of a NES cartridge over its network commands
  retroarch libretro-nestopia libretro-gambatte mgba-sdl
  # perf/ compares the benchmark engines with Debian's own benchmark tools
  sysbench mbw likwid
  # and the stress engines with Debian's stress tools
  stress-ng stressapptest memtester
  # perf/ compares the benchmark history files' read and rewrite with jq's
  jq
  # fuzz targets: clang and its runtime (libFuzzer, sanitizers)
  clang libclang-rt-14-dev
  # the phone remote's pairing QR code; its tests read the drawn rows back with zbar's decoder
  libqrencode-dev zbar-tools
  # the TV player page's script must stay ES5 for old TV browsers: its test parses it with acorn
  node-acorn
  # the Chromecast search is tested against a real mDNS responder inside a network namespace; the
  # responder publishes through its own message bus there
  avahi-daemon avahi-utils dbus
)
# Node.js may come from another source that conflicts with Debian's npm: only ask for it when absent.
command -v node >/dev/null 2>&1 || paquetes+=(nodejs)
command -v npm >/dev/null 2>&1 || paquetes+=(npm)

faltan=()
for p in "${paquetes[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    faltan+=("$p")
  fi
done

sudo_si_hace_falta() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if [ ${#faltan[@]} -gt 0 ]; then
  echo "[dependencias] instalando: ${faltan[*]}"
  export DEBIAN_FRONTEND=noninteractive
  sudo_si_hace_falta apt-get update -q
  sudo_si_hace_falta apt-get install -y -q --no-install-recommends "${faltan[@]}"
fi

# Front-end packages: reinstall only when the lock file changed since the last install.
if [ -f web/package.json ]; then
  sello=web/node_modules/.sello-lock
  if [ ! -f "$sello" ] || ! cmp -s web/package-lock.json "$sello" 2>/dev/null; then
    (cd web && if [ -f package-lock.json ]; then npm ci --no-audit --no-fund; else npm install --no-audit --no-fund; fi)
    cp web/package-lock.json "$sello" 2>/dev/null || true
  fi
fi
