import { Dialogo } from "./Dialogo";
import { BotonFantasma, BotonNeon } from "./Botones";

// Fixed bilingual texts: the reader has no table of their own to read them in.
export function DialogoChinoTradicional({ alElegir }: { alElegir: (codigo: "en" | "zh-CN") => void }) {
  return (
    <Dialogo ancho="estrecho" titulo="選擇語言 · Choose a language" cerrarAlFondo={false}>
      <p>Kestrun 尚未提供繁體中文。您想使用簡體中文還是英文？</p>
      <p>Kestrun is not available in Traditional Chinese yet. Use Simplified Chinese or English?</p>
      <p className="texto-tenue">可隨時在「选项」中更改。 · You can change it anytime in Options.</p>
      <div className="fila-botones">
        <BotonFantasma onClick={() => alElegir("en")}>English</BotonFantasma>
        <BotonNeon autoFocus onClick={() => alElegir("zh-CN")}>
          简体中文
        </BotonNeon>
      </div>
    </Dialogo>
  );
}
