// Drawing the overlays' pictures into an OpenGL game's back buffer just before glXSwapBuffers:
// a textured quad per picture, with every piece of GL state it touches saved first and put back
// after, so the game's next frame starts as it left it. The GL objects it needs are made once per
// context; a failure turns the overlay off for the context with one line in the log.
#define _GNU_SOURCE
#include "capas_gl.h"

#include <GL/glcorearb.h>
#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "capas_imagen.h"

// Attributes given to glXQueryDrawable for the drawable's width and height.
#define GLX_ANCHO 0x801D
#define GLX_ALTO 0x801E
// With the table full, contexto_de returns NULL and a further context gets no overlay.
#define MAX_CONTEXTOS 8

// One picture's texture plus the record of what was last uploaded into it. The record lets a frame
// with no news draw again without an upload.
struct textura_gl {
    GLuint nombre;
    // Allocated size, which may exceed the picture's: the picture fills the corner at texel 0,0
    // and the rest is never sampled.
    GLsizei cap_ancho, cap_alto;
    const void* mapa;
    // Sequence of the last state taken from the map. It advances only once capas_terminar has
    // confirmed the reading, so a failed one is tried again on the next frame.
    uint32_t secuencia;
    int valida;
    struct capas_vista vista;
};

// State for one GL context, found by the context's pointer. Vertex arrays are not shared between
// contexts, so each entry holds its own objects.
struct contexto {
    void* clave;
    // Set by apagar and not cleared afterwards, so a failing setup is neither retried nor logged
    // on every frame.
    int apagado;
    // The drawable's size costs the X server a round trip: asked again four times a second.
    unsigned long dibujable;
    unsigned int ancho, alto;
    // Monotonic time of the last size query; 0 means not measured yet.
    uint64_t medido_ns;
    GLuint programa, vao;
    GLint u_rect, u_tramo, u_imagen;
    struct textura_gl texturas[CAPAS_MAXIMO];
};

typedef void* (*buscar_t)(const unsigned char*);
typedef void* (*contexto_actual_t)(void);
typedef int (*consultar_t)(void*, unsigned long, int, unsigned int*);

// Entry points shared by all contexts, filled once by cargar with the lock held. One required name
// missing sets faltan, which keeps the overlay from drawing in every context.
static struct {
    int cargadas, faltan;
    contexto_actual_t contexto_actual;
    consultar_t consultar;
    PFNGLGETINTEGERVPROC GetIntegerv;
    PFNGLGETBOOLEANVPROC GetBooleanv;
    PFNGLISENABLEDPROC IsEnabled;
    PFNGLENABLEPROC Enable;
    PFNGLDISABLEPROC Disable;
    PFNGLGETSTRINGPROC GetString;
    PFNGLVIEWPORTPROC Viewport;
    PFNGLCOLORMASKPROC ColorMask;
    PFNGLPIXELSTOREIPROC PixelStorei;
    PFNGLDRAWBUFFERPROC DrawBuffer;
    PFNGLPOLYGONMODEPROC PolygonMode;
    PFNGLGENTEXTURESPROC GenTextures;
    PFNGLBINDTEXTUREPROC BindTexture;
    PFNGLTEXPARAMETERIPROC TexParameteri;
    PFNGLTEXIMAGE2DPROC TexImage2D;
    PFNGLTEXSUBIMAGE2DPROC TexSubImage2D;
    PFNGLDRAWARRAYSPROC DrawArrays;
    PFNGLACTIVETEXTUREPROC ActiveTexture;
    PFNGLBLENDFUNCSEPARATEPROC BlendFuncSeparate;
    PFNGLBLENDEQUATIONSEPARATEPROC BlendEquationSeparate;
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLGETSHADERIVPROC GetShaderiv;
    PFNGLDELETESHADERPROC DeleteShader;
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLISPROGRAMPROC IsProgram;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLUNIFORM4FPROC Uniform4f;
    PFNGLUNIFORM1IPROC Uniform1i;
    PFNGLGENVERTEXARRAYSPROC GenVertexArrays;
    PFNGLBINDVERTEXARRAYPROC BindVertexArray;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLBINDBUFFERPROC BindBuffer;
    PFNGLBINDSAMPLERPROC BindSampler;  // GL 3.3; may be missing
} gl;

// Both this table and gl are touched only under cerrojo, since a game may swap different windows
// from different threads.
static struct contexto contextos[MAX_CONTEXTOS];
static pthread_mutex_t cerrojo = PTHREAD_MUTEX_INITIALIZER;

// RTLD_NEXT searches the libraries loaded after this one, so the lookup passes over any function
// of the same name defined here. The loaded flag goes up first: a failed lookup is not repeated on
// each swap.
static void cargar(void) {
    gl.cargadas = 1;
    buscar_t buscar = (buscar_t)dlsym(RTLD_NEXT, "glXGetProcAddressARB");
    if (!buscar) buscar = (buscar_t)dlsym(RTLD_NEXT, "glXGetProcAddress");
    gl.contexto_actual = (contexto_actual_t)dlsym(RTLD_NEXT, "glXGetCurrentContext");
    gl.consultar = (consultar_t)dlsym(RTLD_NEXT, "glXQueryDrawable");
    if (!buscar || !gl.contexto_actual || !gl.consultar) {
        gl.faltan = 1;
        return;
    }
// F(Enable, PFNGLENABLEPROC) looks up "glEnable" and stores it in gl.Enable. A missing name does
// not stop the list; it only raises faltan.
#define F(nombre, tipo)                                               \
    gl.nombre = (tipo)buscar((const unsigned char*)"gl" #nombre);     \
    if (!gl.nombre) gl.faltan = 1;
    F(GetIntegerv, PFNGLGETINTEGERVPROC) F(GetBooleanv, PFNGLGETBOOLEANVPROC) F(IsEnabled, PFNGLISENABLEDPROC)
    F(Enable, PFNGLENABLEPROC) F(Disable, PFNGLDISABLEPROC) F(GetString, PFNGLGETSTRINGPROC)
    F(Viewport, PFNGLVIEWPORTPROC) F(ColorMask, PFNGLCOLORMASKPROC) F(PixelStorei, PFNGLPIXELSTOREIPROC)
    F(DrawBuffer, PFNGLDRAWBUFFERPROC) F(PolygonMode, PFNGLPOLYGONMODEPROC) F(GenTextures, PFNGLGENTEXTURESPROC)
    F(BindTexture, PFNGLBINDTEXTUREPROC) F(TexParameteri, PFNGLTEXPARAMETERIPROC) F(TexImage2D, PFNGLTEXIMAGE2DPROC)
    F(TexSubImage2D, PFNGLTEXSUBIMAGE2DPROC) F(DrawArrays, PFNGLDRAWARRAYSPROC)
    F(ActiveTexture, PFNGLACTIVETEXTUREPROC) F(BlendFuncSeparate, PFNGLBLENDFUNCSEPARATEPROC)
    F(BlendEquationSeparate, PFNGLBLENDEQUATIONSEPARATEPROC) F(CreateShader, PFNGLCREATESHADERPROC)
    F(ShaderSource, PFNGLSHADERSOURCEPROC) F(CompileShader, PFNGLCOMPILESHADERPROC)
    F(GetShaderiv, PFNGLGETSHADERIVPROC) F(DeleteShader, PFNGLDELETESHADERPROC)
    F(CreateProgram, PFNGLCREATEPROGRAMPROC) F(AttachShader, PFNGLATTACHSHADERPROC)
    F(LinkProgram, PFNGLLINKPROGRAMPROC) F(GetProgramiv, PFNGLGETPROGRAMIVPROC) F(IsProgram, PFNGLISPROGRAMPROC)
    F(UseProgram, PFNGLUSEPROGRAMPROC) F(GetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)
    F(Uniform4f, PFNGLUNIFORM4FPROC) F(Uniform1i, PFNGLUNIFORM1IPROC) F(GenVertexArrays, PFNGLGENVERTEXARRAYSPROC)
    F(BindVertexArray, PFNGLBINDVERTEXARRAYPROC) F(BindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)
    F(BindBuffer, PFNGLBINDBUFFERPROC)
#undef F
    gl.BindSampler = (PFNGLBINDSAMPLERPROC)buscar((const unsigned char*)"glBindSampler");
}

static void apagar(struct contexto* k, const char* que) {
    k->apagado = 1;
    char linea[160];
    snprintf(linea, sizeof linea, "la capa de OpenGL deja de dibujar en este juego: %s", que);
    capas_decir(linea);
}

// GL joins the two strings into one source, and #version has to come first in it, so the same body
// can be tried under several versions. Returns 0 on failure, with the shader already deleted.
static GLuint compilar(GLenum tipo, const char* version, const char* cuerpo) {
    GLuint s = gl.CreateShader(tipo);
    const char* partes[2] = {version, cuerpo};
    gl.ShaderSource(s, 2, partes, NULL);
    gl.CompileShader(s);
    GLint bien = 0;
    gl.GetShaderiv(s, GL_COMPILE_STATUS, &bien);
    if (!bien) {
        gl.DeleteShader(s);
        return 0;
    }
    return s;
}

// The quad comes from the vertex number: no buffer of the game's is bound or changed.
static const char kVertice[] =
    "uniform vec4 rect; uniform vec4 tramo; out vec2 uv;\n"
    "void main() { vec2 e = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));\n"
    "  uv = e * tramo.xy; gl_Position = vec4(mix(rect.xy, rect.zw, e), 0.0, 1.0); }\n";
// The colour goes out as stored, with no multiplication by alpha; the blend set before drawing
// counts on that.
static const char kFragmento[] =
    "uniform sampler2D imagen; in vec2 uv; out vec4 color;\n"
    "void main() { color = texture(imagen, uv); }\n";

// Makes the context's program, vertex array and textures on first use and returns 1 when they are
// ready. It runs between guardar and devolver, and each failure goes through apagar, so it is not
// tried again for this context.
static int preparar(struct contexto* k) {
    // Entries are keyed by pointer, so a new context at a destroyed one's address finds the old
    // entry. When its GL does not know the program name, everything is made again.
    if (k->programa && gl.IsProgram(k->programa)) return 1;
    // The test reads the first two characters: "3.3.0" passes, "2.1" fails on its first digit, and
    // an OpenGL ES string fails because it starts with a letter.
    const char* v = (const char*)gl.GetString(GL_VERSION);
    // Vertex arrays of our own need 3.0; older contexts are left alone.
    if (!v || v[0] < '3' || v[0] > '9' || v[1] != '.') {
        apagar(k, "hace falta OpenGL 3.0");
        return 0;
    }
    // 1.40 for core contexts, 1.30 where only that is known.
    static const char* versiones[2] = {"#version 140\n", "#version 130\n"};
    GLuint vs = 0, fs = 0;
    // Both shaders must come from the same version: if just one compiles, it is deleted and the
    // pair is tried again with the next header.
    for (int i = 0; i < 2 && (!vs || !fs); ++i) {
        if (vs) gl.DeleteShader(vs);
        if (fs) gl.DeleteShader(fs);
        vs = compilar(GL_VERTEX_SHADER, versiones[i], kVertice);
        fs = compilar(GL_FRAGMENT_SHADER, versiones[i], kFragmento);
    }
    if (!vs || !fs) {
        apagar(k, "sus programas no compilan");
        return 0;
    }
    GLuint p = gl.CreateProgram();
    gl.AttachShader(p, vs);
    gl.AttachShader(p, fs);
    gl.LinkProgram(p);
    // Attached shaders are only marked for deletion; GL frees them together with the program.
    gl.DeleteShader(vs);
    gl.DeleteShader(fs);
    GLint bien = 0;
    gl.GetProgramiv(p, GL_LINK_STATUS, &bien);
    if (!bien) {
        apagar(k, "sus programas no enlazan");
        return 0;
    }
    k->programa = p;
    k->u_rect = gl.GetUniformLocation(p, "rect");
    k->u_tramo = gl.GetUniformLocation(p, "tramo");
    k->u_imagen = gl.GetUniformLocation(p, "imagen");
    gl.GenVertexArrays(1, &k->vao);
    // Clearing the record sets the capacity and sequence to 0, so the first reading allocates
    // storage and uploads the whole picture into the new texture name.
    for (unsigned i = 0; i < CAPAS_MAXIMO; ++i) {
        memset(&k->texturas[i], 0, sizeof k->texturas[i]);
        gl.GenTextures(1, &k->texturas[i].nombre);
    }
    return 1;
}

// Monotonic, so a change of the system's date cannot stretch or cut the interval between size
// queries.
static uint64_t ahora_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
}

// Takes what changed in one picture into its texture (bound on unit 0).
static void leer(struct textura_gl* t, struct capas_mapa m, uint32_t yo) {
    // Another map now stands at this index. Its sequence numbers have nothing to do with the old
    // ones, so the record starts over and the old picture is no longer drawn.
    if (t->mapa != m.mapa) {
        t->mapa = m.mapa;
        t->secuencia = 0;
        t->valida = 0;
    }
    struct capas_vista v;
    // With an equal or busy answer the texture and its valid flag stay as they were, so the last
    // good picture goes on being drawn instead of flickering.
    const int r = capas_empezar(m.mapa, m.largo, t->secuencia, &v);
    if (r == CAPAS_IGUAL || r == CAPAS_OCUPADA) return;
    if (r == CAPAS_INVALIDA) {
        t->valida = 0;
        return;
    }
    // A pid of 0 addresses any process. A hidden picture, or one for another process, is dropped
    // only if capas_terminar confirms the view; otherwise the old one stays and the next frame
    // asks again.
    if (!v.visible || (v.pid != 0 && v.pid != yo)) {
        if (capas_terminar(m.mapa, &v)) {
            t->secuencia = v.secuencia;
            t->valida = 0;
        }
        return;
    }
    gl.BindTexture(GL_TEXTURE_2D, t->nombre);
    // Storage is made anew only when the picture outgrows it, rounded up to multiples of 128 so
    // that small changes of size reuse it. A width of 300 gives 427 & ~127 = 384.
    if ((GLsizei)v.ancho > t->cap_ancho || (GLsizei)v.alto > t->cap_alto) {
        t->cap_ancho = (GLsizei)((v.ancho + 127u) & ~127u);
        t->cap_alto = (GLsizei)((v.alto + 127u) & ~127u);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->cap_ancho, t->cap_alto, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                      NULL);
        // GL's default minifying filter wants mipmaps, and this texture has only level 0. Without
        // these settings it would be incomplete and would not sample the picture.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    // The driver copies the pixels inside the call: a sequence still the same after it vouches
    // for what it took.
    gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, (GLsizei)v.ancho, (GLsizei)v.alto, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     capas_pixeles(m.mapa));
    // The upload has already overwritten the texture, perhaps with a mix of two pictures, so it
    // must not be drawn. The sequence stays behind and the next frame reads again.
    if (!capas_terminar(m.mapa, &v)) {
        t->valida = 0;
        return;
    }
    // The view is kept with the pixels it describes, so position and size always match the
    // uploaded picture.
    t->vista = v;
    t->secuencia = v.secuencia;
    t->valida = 1;
}

// The game's state as guardar found it. Whatever new state the drawing changes needs a field here,
// a query in guardar and a line in devolver.
struct guardado {
    GLint programa, activa, textura, muestreo, vao, marco, lectura_pixeles, vista[4], fuente_rgb, destino_rgb,
        fuente_a, destino_a, ecuacion_rgb, ecuacion_a, alineado, largo_fila, saltar_filas, saltar_pixeles,
        dibujo, poligono[2];
    GLboolean mezcla, profundidad, plantilla, tijera, caras, srgb, descarte, mascara[4];
};

static void guardar(struct guardado* g) {
    gl.GetIntegerv(GL_CURRENT_PROGRAM, &g->programa);
    // The texture and sampler bindings belong to a unit: the active unit is noted first, then unit
    // 0 is selected, because that is the one the overlay uses.
    gl.GetIntegerv(GL_ACTIVE_TEXTURE, &g->activa);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &g->textura);
    g->muestreo = 0;
    // The sampler binding is a query of GL 3.3, made only where glBindSampler was found; otherwise
    // the field stays 0 and is not used.
    if (gl.BindSampler) gl.GetIntegerv(GL_SAMPLER_BINDING, &g->muestreo);
    gl.GetIntegerv(GL_VERTEX_ARRAY_BINDING, &g->vao);
    gl.GetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &g->marco);
    gl.GetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &g->lectura_pixeles);
    gl.GetIntegerv(GL_VIEWPORT, g->vista);
    gl.GetIntegerv(GL_BLEND_SRC_RGB, &g->fuente_rgb);
    gl.GetIntegerv(GL_BLEND_DST_RGB, &g->destino_rgb);
    gl.GetIntegerv(GL_BLEND_SRC_ALPHA, &g->fuente_a);
    gl.GetIntegerv(GL_BLEND_DST_ALPHA, &g->destino_a);
    gl.GetIntegerv(GL_BLEND_EQUATION_RGB, &g->ecuacion_rgb);
    gl.GetIntegerv(GL_BLEND_EQUATION_ALPHA, &g->ecuacion_a);
    gl.GetIntegerv(GL_UNPACK_ALIGNMENT, &g->alineado);
    gl.GetIntegerv(GL_UNPACK_ROW_LENGTH, &g->largo_fila);
    gl.GetIntegerv(GL_UNPACK_SKIP_ROWS, &g->saltar_filas);
    gl.GetIntegerv(GL_UNPACK_SKIP_PIXELS, &g->saltar_pixeles);
    gl.GetIntegerv(GL_POLYGON_MODE, g->poligono);
    gl.GetBooleanv(GL_COLOR_WRITEMASK, g->mascara);
    g->mezcla = gl.IsEnabled(GL_BLEND);
    g->profundidad = gl.IsEnabled(GL_DEPTH_TEST);
    g->plantilla = gl.IsEnabled(GL_STENCIL_TEST);
    g->tijera = gl.IsEnabled(GL_SCISSOR_TEST);
    g->caras = gl.IsEnabled(GL_CULL_FACE);
    g->srgb = gl.IsEnabled(GL_FRAMEBUFFER_SRGB);
    g->descarte = gl.IsEnabled(GL_RASTERIZER_DISCARD);
    // The back buffer of the window is what the swap shows.
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The draw buffer is a property of the bound framebuffer, so it is read only after framebuffer
    // 0 is bound.
    gl.GetIntegerv(GL_DRAW_BUFFER, &g->dibujo);
}

static void poner(GLenum que, GLboolean si) {
    if (si) gl.Enable(que);
    else gl.Disable(que);
}

static void devolver(const struct guardado* g) {
    // This must precede the rebinding of the game's framebuffer: the saved value belongs to
    // framebuffer 0 and would otherwise be set on the game's own.
    gl.DrawBuffer((GLenum)g->dibujo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)g->marco);
    poner(GL_BLEND, g->mezcla);
    poner(GL_DEPTH_TEST, g->profundidad);
    poner(GL_STENCIL_TEST, g->plantilla);
    poner(GL_SCISSOR_TEST, g->tijera);
    poner(GL_CULL_FACE, g->caras);
    poner(GL_FRAMEBUFFER_SRGB, g->srgb);
    poner(GL_RASTERIZER_DISCARD, g->descarte);
    gl.ColorMask(g->mascara[0], g->mascara[1], g->mascara[2], g->mascara[3]);
    gl.PolygonMode(GL_FRONT_AND_BACK, (GLenum)g->poligono[0]);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, g->alineado);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, g->largo_fila);
    gl.PixelStorei(GL_UNPACK_SKIP_ROWS, g->saltar_filas);
    gl.PixelStorei(GL_UNPACK_SKIP_PIXELS, g->saltar_pixeles);
    gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, (GLuint)g->lectura_pixeles);
    gl.BlendFuncSeparate((GLenum)g->fuente_rgb, (GLenum)g->destino_rgb, (GLenum)g->fuente_a, (GLenum)g->destino_a);
    gl.BlendEquationSeparate((GLenum)g->ecuacion_rgb, (GLenum)g->ecuacion_a);
    gl.Viewport(g->vista[0], g->vista[1], g->vista[2], g->vista[3]);
    gl.BindVertexArray((GLuint)g->vao);
    // Unit 0 is still active here. Its sampler and texture go back before the game's unit is
    // selected, or the texture would land on the wrong unit.
    if (gl.BindSampler) gl.BindSampler(0, (GLuint)g->muestreo);
    gl.BindTexture(GL_TEXTURE_2D, (GLuint)g->textura);
    gl.ActiveTexture((GLenum)g->activa);
    gl.UseProgram((GLuint)g->programa);
}

// Searches the whole table before taking the first free slot, so a context never gets two entries.
// A null key marks a free slot, so the caller must not pass NULL.
static struct contexto* contexto_de(void* clave) {
    struct contexto* libre = NULL;
    for (int i = 0; i < MAX_CONTEXTOS; ++i) {
        if (contextos[i].clave == clave) return &contextos[i];
        if (!contextos[i].clave && !libre) libre = &contextos[i];
    }
    if (!libre) return NULL;
    memset(libre, 0, sizeof *libre);
    libre->clave = clave;
    return libre;
}

void capas_gl_antes_de_intercambiar(void* pantalla, unsigned long dibujable) {
    struct capas_mapa mapas[CAPAS_MAXIMO];
    // Picture i goes with texture i of the context for the whole call. With no pictures the swap
    // goes on without the lock or a GL call.
    const unsigned n = capas_atender(ahora_ns(), mapas);
    if (n == 0) return;
    pthread_mutex_lock(&cerrojo);
    if (!gl.cargadas) cargar();
    // Without a current context GL calls have nothing to act on; k stays NULL and both blocks
    // below are skipped.
    void* actual = gl.faltan ? NULL : gl.contexto_actual();
    struct contexto* k = actual ? contexto_de(actual) : NULL;
    unsigned int ancho = 0, alto = 0;
    if (k && !k->apagado) {
        const uint64_t ahora = ahora_ns();
        // A new drawable is measured at once, a known one after 250 ms: at 60 frames a second,
        // about one frame in 15. The sizes are zeroed first, so a query that writes nothing leaves
        // 0 and no drawing happens until the next measurement.
        if (k->dibujable != dibujable || k->medido_ns == 0 || ahora - k->medido_ns >= 250000000ull) {
            k->ancho = k->alto = 0;
            gl.consultar(pantalla, dibujable, GLX_ANCHO, &k->ancho);
            gl.consultar(pantalla, dibujable, GLX_ALTO, &k->alto);
            k->dibujable = dibujable;
            k->medido_ns = ahora;
        }
        ancho = k->ancho;
        alto = k->alto;
    }
    if (k && !k->apagado && ancho > 0 && alto > 0) {
        struct guardado g;
        // Saved before preparar and given back outside its if, so the game's state returns even
        // when the setup fails.
        guardar(&g);
        if (preparar(k)) {
            const uint32_t yo = (uint32_t)getpid();
            // With an unpack buffer bound, GL would take the pixel pointer as an offset into it.
            // The game's row length or skips would likewise make it read the wrong pixels.
            gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
            gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
            gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            gl.PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
            gl.PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
            // A sampler object left on unit 0 would override the filters and wrapping set on the
            // texture.
            if (gl.BindSampler) gl.BindSampler(0, 0);
            for (unsigned i = 0; i < n; ++i) leer(&k->texturas[i], mapas[i], yo);
            gl.DrawBuffer(GL_BACK);
            gl.Viewport(0, 0, (GLsizei)ancho, (GLsizei)alto);
            gl.Enable(GL_BLEND);
            // The picture's colours are added whole and the frame is dimmed by 1 - alpha, which
            // suits premultiplied pixels: 0.5 at alpha 0.5 over a frame value of 0.4 gives 0.5 +
            // 0.2 = 0.7. The frame's own alpha is kept.
            gl.BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
            gl.BlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
            gl.Disable(GL_DEPTH_TEST);
            gl.Disable(GL_STENCIL_TEST);
            gl.Disable(GL_SCISSOR_TEST);
            gl.Disable(GL_CULL_FACE);
            // Left on, GL could encode the colours to sRGB again while writing and the picture
            // would come out lighter.
            gl.Disable(GL_FRAMEBUFFER_SRGB);
            gl.Disable(GL_RASTERIZER_DISCARD);
            gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            gl.UseProgram(k->programa);
            // A core context refuses to draw without a vertex array bound, even though this one
            // has no attributes.
            gl.BindVertexArray(k->vao);
            gl.Uniform1i(k->u_imagen, 0);
            for (unsigned i = 0; i < n; ++i) {
                const struct textura_gl* t = &k->texturas[i];
                if (!t->valida) continue;
                const struct capas_vista* v = &t->vista;
                // Positions are in the surface size the view carries, not the drawable's, so the
                // picture scales with the viewport. On 1920x1080, x = 480 gives 2 * 480 / 1920 - 1
                // = -0.5 and y = 270 gives 1 - 0.5 = 0.5.
                const float aw = (float)v->ancho_superficie, ah = (float)v->alto_superficie;
                // GL's clip space has y upwards: the picture's top is at 1 - 2y/h.
                gl.Uniform4f(k->u_rect, 2.0f * (float)v->x / aw - 1.0f, 1.0f - 2.0f * (float)v->y / ah,
                             2.0f * ((float)v->x + (float)v->ancho) / aw - 1.0f,
                             1.0f - 2.0f * ((float)v->y + (float)v->alto) / ah);
                // The share of the texture that the picture fills: 300 of 384 texels gives
                // 0.78125, which keeps the unused margin out of the quad.
                gl.Uniform4f(k->u_tramo, (float)v->ancho / (float)t->cap_ancho, (float)v->alto / (float)t->cap_alto,
                             0.0f, 0.0f);
                gl.BindTexture(GL_TEXTURE_2D, t->nombre);
                // Vertices 0 to 3 become the corners (0,0), (1,0), (0,1) and (1,1), the order in
                // which a strip of two triangles covers the rectangle.
                gl.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            }
        }
        devolver(&g);
    }
    pthread_mutex_unlock(&cerrojo);
    // Reached on every path where capas_atender gave at least one picture, whether or not anything
    // was drawn, and after the last use of the maps.
    capas_fin();
}
