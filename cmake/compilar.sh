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
argumentos=()
tras_xclang=0
for a in "$@"; do
  if (( tras_xclang )) && [[ $a == /* ]] && [[ $a == "$base"/* ]]; then
    if [[ $a == "$PWD"/* ]]; then a=${a#"$PWD"/}; else a=$(realpath -s --relative-to=. -- "$a"); fi
  fi
  [[ $a == -Xclang ]] && tras_xclang=1 || tras_xclang=0
  argumentos+=("$a")
done
exec "${argumentos[@]}"
