#!/usr/bin/env bash
# Compiler launcher: hands the compile to ccache with the settings that let every clone of the
# project on a machine share one cache. ccache rewrites the paths of the usual options under its
# base folder into relative ones itself, but not those CMake passes behind -Xclang (the precompiled
# header's), which would put each clone's own folder into every hash: those are made relative to
# the compile's folder here.
#   compilar.sh <project folder> <ccache> <compiler> <arguments...>
base=$1
shift
export CCACHE_BASEDIR=$base
# Precompiled headers are cached only with these sloppiness settings.
export CCACHE_SLOPPINESS=pch_defines,time_macros

# A precompiled header records the absolute paths of the two files CMake makes it from (the list
# of headers and an empty source), and every compile that uses it fails once they are gone. Made
# in a clone's build folder, a header the cache handed to another clone would name a folder that
# may since have been deleted. So both files are copied to a folder named by their content, the
# same for every clone, and the header is made from, and used with, those copies.
carpeta_pch() {
  local cabecera=$1 suma destino tmp
  [[ -f $cabecera && -f $cabecera.cxx ]] || return 1
  suma=$(cat -- "$cabecera" "$cabecera.cxx" | sha256sum)
  destino=${KESTRUN_PCH_CARPETA:-${XDG_CACHE_HOME:-${HOME:-/tmp}/.cache}/kestrun-pch}/${suma:0:16}
  if [[ ! -f $destino/cmake_pch.hxx.cxx ]]; then
    mkdir -p -- "${destino%/*}" || return 1
    tmp=$(mktemp -d -- "$destino.XXXXXX") || return 1
    cp -- "$cabecera" "$tmp/cmake_pch.hxx" && cp -- "$cabecera.cxx" "$tmp/cmake_pch.hxx.cxx" &&
      # Another compile may have put it there first: its copy is the same.
      { mv -T -- "$tmp" "$destino" 2>/dev/null || rm -rf -- "$tmp"; }
  fi
  [[ -f $destino/cmake_pch.hxx.cxx ]] && echo "$destino"
}
cabecera=
for a in "$@"; do
  [[ $a == */cmake_pch.hxx ]] && cabecera=$a
done
fija=
[[ -n $cabecera ]] && fija=$(carpeta_pch "$cabecera")

argumentos=()
tras_xclang=0
for a in "$@"; do
  if [[ -n $fija && $a == "$cabecera" ]]; then
    a=$fija/cmake_pch.hxx
  elif [[ -n $fija && $a == "$cabecera.cxx" ]]; then
    a=$fija/cmake_pch.hxx.cxx
  elif (( tras_xclang )) && [[ $a == /* ]] && [[ $a == "$base"/* ]]; then
    if [[ $a == "$PWD"/* ]]; then a=${a#"$PWD"/}; else a=$(realpath -s --relative-to=. -- "$a"); fi
  fi
  [[ $a == -Xclang ]] && tras_xclang=1 || tras_xclang=0
  argumentos+=("$a")
done
exec "${argumentos[@]}"
