#!/usr/bin/env python3
"""Where a build's compile time goes, from clang's -ftime-trace files and ninja's log.

Build once with the traces, without ccache (a cache hit writes no trace):

  cmake --preset debug -B build/traza -DCMAKE_CXX_FLAGS=-ftime-trace -DCCACHE=CCACHE-NOTFOUND
  nice -n 19 ninja -C build/traza -j3
  python3 scripts/tiempos_compilacion.py build/traza

Prints the headers with the most parse time summed over every compiled file, the templates with
the most instantiation time (arguments folded, so every basic_json<...>::get<...> counts as one),
each target's frontend and backend time, and how long each program and library took to link.
Times of nested events are inclusive: a header's figure holds the headers it includes.
"""
import argparse
import json
import os
import re
import sys
from collections import defaultdict
from pathlib import Path


def nombre_cabecera(ruta, raiz):
    ruta = os.path.normpath(ruta)
    # An area sees its headers through links in build/<dir>/areas/<area>/: name them by src/.
    m = re.search(r"/areas/[^/]+/(.*)$", ruta)
    if m:
        return "src/" + m.group(1)
    if ruta.startswith(raiz + "/"):
        return ruta[len(raiz) + 1:]
    return re.sub(r"^/usr/(lib/gcc/[^/]+/\d+/\.\./\.\./\.\./\.\./)?include/", "", ruta)


def plegar_argumentos(nombre):
    """std::vector<int>::push_back<int &> -> std::vector<$>::push_back<$>"""
    salida, nivel = [], 0
    for c in nombre:
        if c == "<":
            if nivel == 0:
                salida.append("<$>")
            nivel += 1
        elif c == ">" and nivel > 0:
            nivel -= 1
        elif nivel == 0:
            salida.append(c)
    return "".join(salida)


def objetivo(traza):
    m = re.search(r"CMakeFiles/([^/]+)\.dir/", str(traza))
    return m.group(1) if m else "?"


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("dir", help="the build folder built with -ftime-trace")
    p.add_argument("-n", type=int, default=15, help="rows per table (default 15)")
    p.add_argument("--fuente", help="the source folder, to name headers from it (default: the build's own)")
    a = p.parse_args()
    carpeta = Path(a.dir).resolve()
    raiz = a.fuente
    cache = carpeta / "CMakeCache.txt"
    if not raiz and cache.exists():
        m = re.search(r"^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$", cache.read_text(), re.M)
        raiz = m and m.group(1)
    raiz = str(Path(raiz or carpeta.parent.parent).resolve())

    cabeceras = defaultdict(lambda: [0, 0])  # name -> [microseconds, files]
    plantillas = defaultdict(lambda: [0, 0])
    por_objetivo = defaultdict(lambda: defaultdict(int))
    trazas = [t for t in carpeta.rglob("CMakeFiles/*.dir/**/*.json")
              if t.name.endswith((".cpp.json", ".cxx.json", ".c.json", ".cc.json", ".hxx.json"))]
    if not trazas:
        sys.exit(f"no -ftime-trace files under {carpeta}")
    for t in trazas:
        try:
            eventos = json.loads(t.read_text())["traceEvents"]
        except (ValueError, KeyError, OSError) as e:
            print(f"skipped {t}: {e}", file=sys.stderr)
            continue
        vistas = set()
        obj = objetivo(t)
        por_objetivo[obj]["archivos"] += 1
        # A template instantiating itself again (conjunction<A, B> -> conjunction<B>) counts once,
        # at its outermost event, so the inclusive figures do not add up the same time twice.
        pila = []
        for e in sorted((e for e in eventos if e.get("ph") == "X" and "dur" in e),
                        key=lambda e: (e.get("tid", 0), e["ts"], -e["dur"])):
            n = e["name"]
            if n in ("Total Frontend", "Total Backend", "Total ExecuteCompiler"):
                por_objetivo[obj][n[6:]] += e["dur"]
                continue
            if n == "Source":
                c, tabla_ = nombre_cabecera(e["args"]["detail"], raiz), cabeceras
            elif n in ("InstantiateFunction", "InstantiateClass"):
                c, tabla_ = plegar_argumentos(e["args"]["detail"]), plantillas
            else:
                continue
            while pila and (pila[-1][0] != e.get("tid", 0) or pila[-1][1] <= e["ts"]):
                pila.pop()
            if all(c != nombre for _, _, nombre in pila):
                tabla_[c][0] += e["dur"]
                if tabla_ is plantillas:
                    tabla_[c][1] += 1
                elif c not in vistas:
                    vistas.add(c)
                    tabla_[c][1] += 1
            pila.append((e.get("tid", 0), e["ts"] + e["dur"], c))

    def tabla(titulo, filas, columnas):
        print(f"\n== {titulo}")
        print(columnas)
        for f in filas:
            print(f)

    s = lambda us: f"{us / 1e6:9.1f}"
    tabla(f"headers by parse time summed over {len(trazas)} compiled files (inclusive)",
          [f"{s(v[0])} {v[1]:6d}  {k}" for k, v in sorted(cabeceras.items(), key=lambda x: -x[1][0])[:a.n]],
          "      s   files  header")
    tabla("templates by instantiation time (arguments folded)",
          [f"{s(v[0])} {v[1]:6d}  {k[:150]}" for k, v in sorted(plantillas.items(), key=lambda x: -x[1][0])[:a.n]],
          "      s   count  template")
    filas = sorted(por_objetivo.items(), key=lambda x: -x[1]["ExecuteCompiler"])
    total = defaultdict(int)
    for _, v in filas:
        for k in ("Frontend", "Backend", "ExecuteCompiler", "archivos"):
            total[k] += v[k]
    tabla("compile time per target",
          [f"{s(v['Frontend'])} {s(v['Backend'])} {s(v['ExecuteCompiler'])} {v['archivos']:5d}  {k}" for k, v in filas]
          + [f"{s(total['Frontend'])} {s(total['Backend'])} {s(total['ExecuteCompiler'])} {total['archivos']:5d}  (all)"],
          " frontend   backend     total files  target")

    # .ninja_log: start and end in milliseconds, the output; the last line of an output wins.
    pasos = {}
    registro = carpeta / ".ninja_log"
    if registro.exists():
        for linea in registro.read_text().splitlines()[1:]:
            partes = linea.split("\t")
            if len(partes) >= 4:
                pasos[partes[3]] = (int(partes[1]) - int(partes[0])) / 1000
    enlaces = {o: d for o, d in pasos.items() if "CMakeFiles/" not in o and not o.startswith("generado/")
               and re.search(r"(^|/)(lib[^/]+\.(a|so)|[^/.]+)$", o)}
    tabla(f"link and archive steps (from {registro.name}; {sum(enlaces.values()):.1f} s in all)",
          [f"{d:9.1f}  {o}" for o, d in sorted(enlaces.items(), key=lambda x: -x[1])[:max(a.n, 40)]],
          "      s  output")


if __name__ == "__main__":
    main()
