/*
 * Builds the phone page by placing a JSON object of translated texts into an HTML template. The
 * table below pairs each key of that object with its Spanish phrase, textos_telefono translates
 * and serialises the pairs, and pagina_telefono puts the result where the template has its marker.
 * Nothing is cached, so each call builds a new string, which ruta_pagina sends and, for a request
 * with a credential, also marks.
 */
#include "movil/telefono.hpp"

#include "idioma/idioma.hpp"
#include "movil/plantilla_telefono.hpp"
#include "nucleo/json.hpp"

namespace movil {

// The array's size is fixed by kTextosTelefono, so adding or removing a pair means changing that
// constant too. Too many pairs do not compile; too few leave empty pairs at the end, which the
// loop in textos_telefono would write under an empty key. The phrase itself is what
// idioma::traducir receives, so rewording one here also changes what is looked up.
const std::array<std::pair<std::string_view, std::string_view>, kTextosTelefono> kTextos = {{
    {"appnueva", "Hay una versión nueva de la app"},
    {"appactualizar", "Actualizar"},
    {"appnuevatip", "Toca Actualizar e instala encima lo que se descarga. Si el móvil avisa de que el archivo puede ser dañino, es normal: no viene de la Play Store. Luego vuelve a abrir la app; seguirá vinculada."},
    {"jugartienda", "En la versión de la Microsoft Store no funciona porque Microsoft no permite drivers externos. Para jugar con mando, usa Kestrun descargado de la web."},
    {"vincular", "Abre Remotevyr en Kestrun, crea un QR y escanéalo con la cámara del móvil."},
    {"sinconexion", "No se llega al PC. Mira que Kestrun esté abierto y en la misma red."},
    {"directo", "Directo"},
    {"mando", "Mando a distancia"},
    {"botones", "Botones"},
    {"pc", "PC"},
    {"juegos", "Juegos"},
    {"endirecto", "En directo"},
    {"sinemitir", "Sin emitir"},
    {"empezar", "Empezar el directo"},
    {"parar", "Parar el directo"},
    {"seguro", "¿Seguro? Toca otra vez"},
    {"ddonde", "Dónde emites"},
    {"delige", "Elige dónde emitir."},
    {"dres", "Resolución"},
    {"dpantalla", "La de la pantalla"},
    {"dauto", "Automático (el mejor de tu gráfica)"},
    {"dsinclave", "Falta conectar tu cuenta o pegar la clave de emisión."},
    {"vistaprevia", "Vista previa"},
    {"sinprevia", "Todavía no hay imagen."},
    {"escenas", "Escenas"},
    {"pausa", "Pausa"},
    {"grabacion", "Grabación y clips"},
    {"clip", "Hacer clip"},
    {"grabar", "Grabar"},
    {"pararrec", "Parar"},
    {"pausarrec", "Pausar"},
    {"seguirrec", "Seguir"},
    {"marca", "Marcador"},
    {"micro", "Micro"},
    {"microon", "Micro encendido"},
    {"microoff", "Micro silenciado"},
    {"chat", "Chat del directo"},
    {"chatvacio", "Todavía no hay mensajes."},
    {"hecho", "Hecho"},
    {"clipsoff", "Los clips están apagados en Replayvyr."},
    {"video", "Vídeo del PC"},
    {"sinvideo", "No se detecta ningún vídeo en el PC."},
    {"volumen", "Volumen del PC"},
    {"silenciar", "Silenciar"},
    {"cpu", "Procesador"},
    {"gpu", "Gráfica"},
    {"ram", "Memoria"},
    {"vram", "Memoria de la gráfica"},
    {"fps", "FPS"},
    {"energia", "Apagar y más"},
    {"suspender", "Suspender"},
    {"reiniciar", "Reiniciar"},
    {"apagar", "Apagar"},
    {"editar", "Editar"},
    {"listo", "Listo"},
    {"anadir", "Añadir botón"},
    {"nombre", "Nombre"},
    {"sinbotones", "Aún no tienes botones. Toca Editar para crear los tuyos."},
    {"espectadores", "espectadores"},
    {"saludbien", "Conexión bien"},
    {"saludjusta", "Conexión justa"},
    {"saludmal", "Conexión mal"},
    {"perdidas", "imágenes perdidas"},
    {"escribe", "Escribe en el chat…"},
    {"enviar", "Enviar"},
    {"raton", "Ratón y teclado"},
    {"ratonoff", "Activa «Ratón y teclado» en Remotevyr, dentro de Kestrun."},
    {"ratontip", "Mueve con un dedo, toca para hacer clic y usa dos dedos para la rueda."},
    {"izq", "Clic izquierdo"},
    {"der", "Clic derecho"},
    {"escribepc", "Escribe en el PC…"},
    {"intro", "Intro"},
    {"borrar", "Borrar"},
    {"completa", "Pantalla completa"},
    {"soloapp", "Por seguridad, el ratón, el teclado y apagar el PC solo funcionan en la app de Android, vinculada con un QR nuevo."},
    {"escanear", "Escanear QR"},
    {"instalar", "Descargar la app para Android"},
    {"instalartip", "Si el móvil avisa de que el archivo puede ser dañino, es normal: no viene de la Play Store. Luego ábrela y escanea un QR nuevo de Kestrun."},
    {"jugarmando", "Jugar con mando"},
    {"jugartip", "Conecta el mando al móvil por Bluetooth o cable. La imagen se ve en la TV con TVvyr; el móvil solo manda el mando. Solo en la red de casa."},
    {"jugarempezar", "Empezar a jugar"},
    {"jugarparar", "Terminar"},
    {"jugarlisto", "Mando conectado: ya puedes jugar"},
    {"jugarconectando", "Conectando con el PC…"},
    {"jugarsinmando", "Conecta un mando al móvil por Bluetooth o cable"},
    {"jugarapagado", "Activa «Mando para jugar» en Remotevyr, dentro de Kestrun."},
    {"jugarsinvigem", "Instala el driver en Remotevyr, dentro de Kestrun."},
    {"jugarsinvincular", "Escanea un QR nuevo de Kestrun para usar el mando."},
    {"jugarpantalla", "Deja esta pantalla abierta mientras juegas. Para que no haya retraso, el móvil no pide nada más al PC."},
    {"buscar", "Buscar juego"},
    {"abrir", "¿Abrir? Toca otra vez"},
    {"abriendo", "Abriendo el juego…"},
}};

// The texts as one JSON object that can be written inside a script element. Two entries do not
// come from the table: they are set after the loop, so a pair with the same key would be
// overwritten.
std::string textos_telefono(bool tienda) {
    Json t = Json::object();
    for (const auto& [clave, frase] : kTextos) t[std::string(clave)] = idioma::traducir(std::string(frase));
    t["versionapk"] = "";
    t["tienda"] = tienda;
    std::string texto = nucleo::json::escribir(t), r;
    // A starting size only: each '<' replaced below adds five bytes, and the string grows when it
    // needs to.
    r.reserve(texto.size());
    for (char c : texto) {
        if (c == '<') r += "\\u003c";
        else r += c;
    }
    return r;
}

// Precondition: the template contains the marker, spelled exactly as kMarca. Only its first
// occurrence is replaced; a second one would stay in the page as plain text.
std::string pagina_telefono(bool tienda) {
    std::string_view plantilla = kPlantillaTelefono;
    constexpr std::string_view kMarca = "__TEXTOS__";
    auto donde = plantilla.find(kMarca);
    std::string r(plantilla.substr(0, donde));
    r += textos_telefono(tienda);
    // Resumes after the marker's ten characters, so none of it is left in the page: found at 500,
    // the copy goes on from 510.
    r += plantilla.substr(donde + kMarca.size());
    return r;
}

}  // namespace movil
