// Facts about the library's games that the native side works out apart from the list: the Steam
// games borrowed from other accounts (asked again whenever the list of games changes) and the
// Xbox games that come through Game Pass. A failure leaves the library as it is.
import { useEffect, useMemo, useState } from "react";
import { invocar } from "../puente";
import type { Juego } from "./contexto";

export interface Dudosos {
  ids: string[];
  privado: boolean;
}

export function usarExtrasBiblioteca(juegos: Juego[] | null): { dudosos: Dudosos; gamePass: ReadonlySet<string> } {
  const [dudosos, setDudosos] = useState<Dudosos>({ ids: [], privado: false });
  const [gamePass, setGamePass] = useState<ReadonlySet<string>>(new Set());
  const claveIds = useMemo(() => (juegos === null ? null : juegos.map((j) => j.id).sort().join("\n")), [juegos]);

  useEffect(() => {
    if (claveIds === null) return;
    let vivo = true;
    invocar("steam_dudosos").then(
      (d) => vivo && Array.isArray(d?.ids) && setDudosos({ ids: d.ids, privado: d.privado === true }),
      () => {},
    );
    invocar("xbox_game_pass").then(
      (l) => vivo && Array.isArray(l) && setGamePass(new Set(l)),
      () => {},
    );
    return () => {
      vivo = false;
    };
  }, [claveIds]);

  return { dudosos, gamePass };
}
