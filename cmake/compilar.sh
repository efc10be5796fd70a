#!/usr/bin/env bash
# Compiler launcher: hands the compile to ccache with the settings that let every clone of the
# project on a machine share one cache.
#   compilar.sh <project folder> <ccache> <compiler> <arguments...>
# - ccache rewrites the paths of the usual options under its base folder into relative ones
#   itself, but not those CMake passes behind -Xclang: those are made relative here.
# - A precompiled header records the absolute paths of the files it was made from, and clang
#   opens them again whenever it is used: made from files in the clone's build folder, a header
#   taken from the cache would name another clone's folder, which may be gone. Its two generated
#   sources (the header list and the empty unit) are used from a folder of the machine named by
#   their contents instead, the same for every clone.
base=$1
shift
export CCACHE_BASEDIR=$base
# Precompiled headers are cached only with these sloppiness settings.
export CCACHE_SLOPPINESS=pch_defines,time_macros
comun=${KESTRUN_PCH_COMUN:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrun-pch}

# The machine-wide copy of a generated precompiled-header source, made once (atomically).
copia_comun() {
  local origen=$1 cabecera=$2 suma destino
  suma=$(sha256sum <"$cabecera") || return 1
  destino="$comun/${suma%% *}/$(basename "$origen")"
  if [[ ! -f $destino ]] || ! cmp -s "$origen" "$destino"; then
    mkdir -p "${destino%/*}" || return 1
    cp "$origen" "$destino.$$" && mv -f "$destino.$$" "$destino" || return 1
  fi
  printf '%s' "$destino"
}

# GCC finds its precompiled header beside the header it is asked to include: only clang's are moved.
clang=0
[[ ${2##*/} == clang* ]] && clang=1
argumentos=()
tras_xclang=0
for a in "$@"; do
  case $a in
    */cmake_pch.hxx | */cmake_pch.hxx.cxx)
      if (( clang )) && [[ -f $a ]]; then
        cabecera=${a%.cxx}
        # The header names the unit too: clang opens both whenever the header is used.
        [[ $a == "$cabecera" && -f $cabecera.cxx ]] && copia_comun "$cabecera.cxx" "$cabecera" >/dev/null
        nuevo=$(copia_comun "$a" "$cabecera") && a=$nuevo
      fi
      ;;
    *)
      if (( tras_xclang )) && [[ $a == "$base"/* ]]; then
        if [[ $a == "$PWD"/* ]]; then a=${a#"$PWD"/}; else a=$(realpath -s --relative-to=. -- "$a"); fi
      fi
      ;;
  esac
  [[ $a == -Xclang ]] && tras_xclang=1 || tras_xclang=0
  argumentos+=("$a")
done
exec "${argumentos[@]}"
