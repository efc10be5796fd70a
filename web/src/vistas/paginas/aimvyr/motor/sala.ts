// The room's picture over WebGL2: a box with a glowing one-metre grid on each face, lit spheres
// for the targets, the numbers of the order mode and the flashes of hits. Geometry goes up once;
// a frame only sets a few uniforms per object.
import { OJO, type Diana, type Vec3 } from "./modos";

const CARAS: { color: string; k: number; esquinas: Vec3[] }[] = [
  // floor, ceiling, front, back, left, right
  { color: "#3d9bff", k: 1, esquinas: [[-12, 0, 6], [12, 0, 6], [12, 0, -20], [-12, 0, -20]] },
  { color: "#b06bff", k: 1, esquinas: [[-12, 9, -20], [12, 9, -20], [12, 9, 6], [-12, 9, 6]] },
  { color: "#1de9d0", k: 0.8, esquinas: [[-12, 0, -20], [12, 0, -20], [12, 9, -20], [-12, 9, -20]] },
  { color: "#ffd23f", k: 0.8, esquinas: [[12, 0, 6], [-12, 0, 6], [-12, 9, 6], [12, 9, 6]] },
  { color: "#ff9000", k: 0.8, esquinas: [[-12, 0, 6], [-12, 0, -20], [-12, 9, -20], [-12, 9, 6]] },
  { color: "#2ee6a0", k: 0.8, esquinas: [[12, 0, -20], [12, 0, 6], [12, 9, 6], [12, 9, -20]] },
];
const FONDO = [0.02, 0.024, 0.05];
const BASE = [0.035, 0.04, 0.075];
const LUZ = normal([0.35, 0.8, 0.5]);
export const DESTELLO_MS = 160;

export function rgb(c: string): [number, number, number] {
  const n = parseInt(c.replace("#", "").slice(0, 6), 16);
  return [((n >> 16) & 255) / 255, ((n >> 8) & 255) / 255, (n & 255) / 255];
}
function normal(v: number[]): [number, number, number] {
  const l = Math.hypot(v[0], v[1], v[2]);
  return [v[0] / l, v[1] / l, v[2] / l];
}

const VS_SALA = `#version 300 es
in vec3 p; in vec3 c; in float k;
uniform mat4 vp;
out vec3 mundo; out vec3 color; out float fuerza;
void main() { mundo = p; color = c; fuerza = k; gl_Position = vp * vec4(p, 1.0); }`;
const FS_SALA = `#version 300 es
precision highp float;
in vec3 mundo; in vec3 color; in float fuerza;
uniform vec3 ojo; uniform vec3 base;
out vec4 salida;
void main() {
  vec3 f = abs(fract(mundo + 0.5) - 0.5);
  vec3 w = fwidth(mundo) * 1.2;
  vec3 l = 1.0 - smoothstep(vec3(0.0), max(w, vec3(0.004)), f);
  // The face's own axis has no lines: its coordinate is constant there.
  vec3 n = abs(normalize(cross(dFdx(mundo), dFdy(mundo))));
  float linea = n.x > 0.5 ? max(l.y, l.z) : n.y > 0.5 ? max(l.x, l.z) : max(l.x, l.y);
  float d = distance(mundo, ojo);
  float apagado = 1.0 - 0.6 * min(1.0, d / 30.0);
  salida = vec4(base * fuerza + color * 0.5 * linea * apagado, 1.0);
}`;
const VS_BOLA = `#version 300 es
in vec3 p;
uniform mat4 vp; uniform vec3 centro; uniform float radio;
out vec3 n; out vec3 mundo;
void main() { n = p; mundo = centro + p * radio; gl_Position = vp * vec4(mundo, 1.0); }`;
const FS_BOLA = `#version 300 es
precision highp float;
in vec3 n; in vec3 mundo;
uniform vec3 color; uniform vec3 ojo; uniform vec3 luz; uniform float alfa; uniform int destello;
out vec4 salida;
void main() {
  vec3 N = normalize(n);
  if (destello == 1) { salida = vec4(color * alfa, alfa); return; }
  vec3 V = normalize(ojo - mundo);
  float borde = pow(1.0 - max(0.0, dot(N, V)), 2.5);
  salida = vec4(color * (0.4 + 0.7 * max(0.0, dot(N, luz))) + color * 0.6 * borde, 1.0);
}`;
const VS_NUM = `#version 300 es
in vec2 q;
uniform mat4 vp; uniform vec3 centro; uniform vec3 derecha; uniform vec3 arriba; uniform float radio; uniform float num;
out vec2 uv;
void main() {
  uv = vec2(((num - 1.0) + (q.x + 1.0) * 0.5) / 30.0, (1.0 - q.y) * 0.5);
  gl_Position = vp * vec4(centro + (derecha * q.x + arriba * q.y) * radio * 0.75, 1.0);
}`;
const FS_NUM = `#version 300 es
precision highp float;
in vec2 uv; uniform sampler2D tira; out vec4 salida;
void main() { vec4 t = texture(tira, uv); salida = vec4(0.02, 0.03, 0.05, t.a); }`;

function compilar(gl: WebGL2RenderingContext, vs: string, fs: string): WebGLProgram {
  const p = gl.createProgram()!;
  for (const [tipo, fuente] of [
    [gl.VERTEX_SHADER, vs],
    [gl.FRAGMENT_SHADER, fs],
  ] as const) {
    const s = gl.createShader(tipo)!;
    gl.shaderSource(s, fuente);
    gl.compileShader(s);
    if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s) ?? "shader");
    gl.attachShader(p, s);
  }
  gl.linkProgram(p);
  if (!gl.getProgramParameter(p, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(p) ?? "program");
  // Linked: the shaders go with their program.
  for (const s of gl.getAttachedShaders(p) ?? []) gl.deleteShader(s);
  return p;
}

// A unit sphere of 28 × 18 segments.
function esfera(): { v: Float32Array; i: Uint16Array } {
  const [sx, sy] = [28, 18];
  const v: number[] = [];
  const i: number[] = [];
  for (let y = 0; y <= sy; y++)
    for (let x = 0; x <= sx; x++) {
      const th = (y / sy) * Math.PI;
      const ph = (x / sx) * 2 * Math.PI;
      v.push(Math.sin(th) * Math.cos(ph), Math.cos(th), Math.sin(th) * Math.sin(ph));
    }
  for (let y = 0; y < sy; y++)
    for (let x = 0; x < sx; x++) {
      const a = y * (sx + 1) + x;
      const b = a + sx + 1;
      i.push(a, b, a + 1, b, b + 1, a + 1);
    }
  return { v: new Float32Array(v), i: new Uint16Array(i) };
}

/** Column-major perspective × view for the eye looking at yaw/pitch. */
export function matrizVista(yaw: number, pitch: number, fovV: number, aspecto: number): Float32Array {
  const f = 1 / Math.tan((fovV * Math.PI) / 360);
  const [n, l] = [0.05, 100];
  const P = [f / aspecto, 0, 0, 0, 0, f, 0, 0, 0, 0, (l + n) / (n - l), -1, 0, 0, (2 * l * n) / (n - l), 0];
  // View: the eye moved to the origin, then turned so that the view direction becomes −z.
  const [cy, sy, cp, sp] = [Math.cos(yaw), Math.sin(yaw), Math.cos(pitch), Math.sin(pitch)];
  const R = [cy, -sy * sp, -sy * cp, 0, 0, cp, -sp, 0, sy, cy * sp, cy * cp, 0, 0, 0, 0, 1];
  const T = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -OJO[0], -OJO[1], -OJO[2], 1];
  return new Float32Array(multiplicar(P, multiplicar(R, T)));
}
function multiplicar(a: number[], b: number[]): number[] {
  const r = new Array(16).fill(0);
  for (let c = 0; c < 4; c++) for (let f = 0; f < 4; f++) for (let k = 0; k < 4; k++) r[c * 4 + f] += a[k * 4 + f] * b[c * 4 + k];
  return r;
}

export interface Destello {
  pos: Vec3;
  radio: number;
  color: string;
  t: number;
}

export class Sala {
  private gl: WebGL2RenderingContext;
  private sala: WebGLProgram;
  private bola: WebGLProgram;
  private num: WebGLProgram;
  private vaoSala: WebGLVertexArrayObject;
  private vaoBola: WebGLVertexArrayObject;
  private vaoNum: WebGLVertexArrayObject;
  private indices: number;
  private tira: WebGLTexture;
  private buferes: WebGLBuffer[] = [];

  /** Throws when the canvas gives no WebGL2. */
  constructor(private lienzo: HTMLCanvasElement) {
    const gl = lienzo.getContext("webgl2", { antialias: true, alpha: false, desynchronized: true, powerPreference: "high-performance" });
    if (!gl) throw new Error("webgl2");
    this.gl = gl;
    this.sala = compilar(gl, VS_SALA, FS_SALA);
    this.bola = compilar(gl, VS_BOLA, FS_BOLA);
    this.num = compilar(gl, VS_NUM, FS_NUM);

    const datos: number[] = [];
    for (const c of CARAS) {
      const col = rgb(c.color);
      const [a, b, cc, d] = c.esquinas;
      for (const p of [a, b, cc, a, cc, d]) datos.push(...p, ...col, c.k);
    }
    this.vaoSala = gl.createVertexArray()!;
    gl.bindVertexArray(this.vaoSala);
    gl.bindBuffer(gl.ARRAY_BUFFER, this.bufer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(datos), gl.STATIC_DRAW);
    const atributo = (prog: WebGLProgram, nombre: string, n: number, paso: number, desde: number) => {
      const at = gl.getAttribLocation(prog, nombre);
      gl.enableVertexAttribArray(at);
      gl.vertexAttribPointer(at, n, gl.FLOAT, false, paso * 4, desde * 4);
    };
    atributo(this.sala, "p", 3, 7, 0);
    atributo(this.sala, "c", 3, 7, 3);
    atributo(this.sala, "k", 1, 7, 6);

    const e = esfera();
    this.indices = e.i.length;
    this.vaoBola = gl.createVertexArray()!;
    gl.bindVertexArray(this.vaoBola);
    gl.bindBuffer(gl.ARRAY_BUFFER, this.bufer());
    gl.bufferData(gl.ARRAY_BUFFER, e.v, gl.STATIC_DRAW);
    atributo(this.bola, "p", 3, 3, 0);
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, this.bufer());
    gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, e.i, gl.STATIC_DRAW);

    this.vaoNum = gl.createVertexArray()!;
    gl.bindVertexArray(this.vaoNum);
    gl.bindBuffer(gl.ARRAY_BUFFER, this.bufer());
    gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1]), gl.STATIC_DRAW);
    atributo(this.num, "q", 2, 2, 0);
    gl.bindVertexArray(null);

    this.tira = gl.createTexture()!;
    gl.bindTexture(gl.TEXTURE_2D, this.tira);
    const c = document.createElement("canvas");
    c.width = 64 * 30;
    c.height = 64;
    const g = c.getContext("2d");
    if (g) {
      g.fillStyle = "#fff";
      g.font = "bold 44px sans-serif";
      g.textAlign = "center";
      g.textBaseline = "middle";
      for (let n = 1; n <= 30; n++) g.fillText(String(n), (n - 1) * 64 + 32, 34);
    }
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, c);
    // Uploaded: its pixels need not wait for the collector.
    c.width = 0;
    c.height = 0;
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  }

  private bufer(): WebGLBuffer {
    const b = this.gl.createBuffer()!;
    this.buferes.push(b);
    return b;
  }

  /** Sizes the canvas to its displayed size at the device pixel ratio. */
  medir(): { ancho: number; alto: number } {
    const r = window.devicePixelRatio || 1;
    const ancho = Math.max(1, Math.round(this.lienzo.clientWidth * r));
    const alto = Math.max(1, Math.round(this.lienzo.clientHeight * r));
    if (this.lienzo.width !== ancho || this.lienzo.height !== alto) {
      this.lienzo.width = ancho;
      this.lienzo.height = alto;
    }
    return { ancho, alto };
  }

  dibujar(o: {
    yaw: number;
    pitch: number;
    fovV: number;
    aspecto: number;
    bandas: boolean;
    dianas: readonly (Diana & { radioAhora: number })[];
    destellos: readonly Destello[];
    t: number;
  }) {
    const gl = this.gl;
    const { ancho, alto } = this.medir();
    gl.viewport(0, 0, ancho, alto);
    gl.clearColor(0, 0, 0, 1);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    let [x, w] = [0, ancho];
    if (o.bandas && ancho / alto > 4 / 3) {
      w = Math.round((alto * 4) / 3);
      x = Math.round((ancho - w) / 2);
    }
    gl.viewport(x, 0, w, alto);
    gl.enable(gl.SCISSOR_TEST);
    gl.scissor(x, 0, w, alto);
    gl.clearColor(FONDO[0], FONDO[1], FONDO[2], 1);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    gl.disable(gl.SCISSOR_TEST);
    gl.enable(gl.DEPTH_TEST);
    gl.disable(gl.BLEND);
    const vp = matrizVista(o.yaw, o.pitch, o.fovV, o.aspecto);

    gl.useProgram(this.sala);
    gl.uniformMatrix4fv(gl.getUniformLocation(this.sala, "vp"), false, vp);
    gl.uniform3fv(gl.getUniformLocation(this.sala, "ojo"), OJO);
    gl.uniform3fv(gl.getUniformLocation(this.sala, "base"), BASE);
    gl.bindVertexArray(this.vaoSala);
    gl.drawArrays(gl.TRIANGLES, 0, 36);

    gl.useProgram(this.bola);
    const u = (n: string) => gl.getUniformLocation(this.bola, n);
    gl.uniformMatrix4fv(u("vp"), false, vp);
    gl.uniform3fv(u("ojo"), OJO);
    gl.uniform3fv(u("luz"), LUZ);
    gl.bindVertexArray(this.vaoBola);
    gl.uniform1i(u("destello"), 0);
    gl.uniform1f(u("alfa"), 1);
    for (const d of o.dianas) {
      gl.uniform3fv(u("centro"), d.pos);
      gl.uniform1f(u("radio"), d.radioAhora);
      gl.uniform3fv(u("color"), rgb(d.color));
      gl.drawElements(gl.TRIANGLES, this.indices, gl.UNSIGNED_SHORT, 0);
    }
    const conNumero = o.dianas.filter((d) => d.num !== undefined);
    if (conNumero.length) {
      gl.useProgram(this.num);
      const n = (k: string) => gl.getUniformLocation(this.num, k);
      gl.uniformMatrix4fv(n("vp"), false, vp);
      gl.enable(gl.BLEND);
      gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
      gl.bindTexture(gl.TEXTURE_2D, this.tira);
      gl.bindVertexArray(this.vaoNum);
      for (const d of conNumero) {
        const a = normal([OJO[0] - d.pos[0], OJO[1] - d.pos[1], OJO[2] - d.pos[2]]);
        const derecha = normal([a[2], 0, -a[0]]);
        const arriba = [a[1] * derecha[2] - a[2] * derecha[1], a[2] * derecha[0] - a[0] * derecha[2], a[0] * derecha[1] - a[1] * derecha[0]];
        gl.uniform3fv(n("centro"), [d.pos[0] + a[0] * d.radioAhora * 1.02, d.pos[1] + a[1] * d.radioAhora * 1.02, d.pos[2] + a[2] * d.radioAhora * 1.02]);
        gl.uniform3fv(n("derecha"), derecha);
        gl.uniform3fv(n("arriba"), arriba);
        gl.uniform1f(n("radio"), d.radioAhora);
        gl.uniform1f(n("num"), Math.min(30, Math.max(1, d.num!)));
        gl.drawArrays(gl.TRIANGLES, 0, 6);
      }
    }
    if (o.destellos.length) {
      gl.useProgram(this.bola);
      gl.bindVertexArray(this.vaoBola);
      gl.enable(gl.BLEND);
      gl.blendFunc(gl.ONE, gl.ONE);
      gl.depthMask(false);
      gl.uniform1i(u("destello"), 1);
      for (const f of o.destellos) {
        const k = Math.min(1, Math.max(0, (o.t - f.t) / DESTELLO_MS));
        gl.uniform3fv(u("centro"), f.pos);
        gl.uniform1f(u("radio"), f.radio * (1 + 0.8 * k));
        gl.uniform3fv(u("color"), rgb(f.color));
        gl.uniform1f(u("alfa"), 0.7 * (1 - k));
        gl.drawElements(gl.TRIANGLES, this.indices, gl.UNSIGNED_SHORT, 0);
      }
      gl.depthMask(true);
    }
    gl.bindVertexArray(null);
  }

  /**
   * Gives back what the room holds. A lost context keeps its drawing buffers until the canvas is
   * collected, which may be long after the page is left: the objects go first and the buffers
   * shrink to a pixel, so the memory returns now.
   */
  liberar() {
    const gl = this.gl;
    if (!gl.isContextLost()) {
      gl.bindVertexArray(null);
      gl.bindBuffer(gl.ARRAY_BUFFER, null);
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, null);
      gl.bindTexture(gl.TEXTURE_2D, null);
      for (const b of this.buferes) gl.deleteBuffer(b);
      for (const v of [this.vaoSala, this.vaoBola, this.vaoNum]) gl.deleteVertexArray(v);
      for (const p of [this.sala, this.bola, this.num]) gl.deleteProgram(p);
      gl.deleteTexture(this.tira);
      this.buferes = [];
      this.lienzo.width = 1;
      this.lienzo.height = 1;
      gl.getExtension("WEBGL_lose_context")?.loseContext();
    }
  }
}
