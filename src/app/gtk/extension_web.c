/* Loaded into the web processes of the application's pages. Their malloc would keep every freed
 * block for reuse: large buffers the engine frees after the first layout (resources, decoded
 * scripts, the GL driver's set-up) stayed as heap the process never gave back, some 30 MiB. Large
 * blocks get pages of their own, returned when freed, and the heap is handed back once the page
 * has settled and whenever the window goes to rest. */
#include <malloc.h>
#include <webkit2/webkit-web-extension.h>

/* Blocks from here up are mapped on their own; below, malloc's arenas are quick enough. */
#define UMBRAL_MAPEO (64 * 1024)
#define UMBRAL_RECORTE (128 * 1024)
/* Soon after the page has loaded, again once its first data from the native side is in, and once
 * the start's later answers (the library's details, the first checks) have come and gone. */
#define PRIMER_RECORTE_MS 1000
#define SEGUNDO_RECORTE_MS 4000
#define TERCER_RECORTE_MS 15000

static gboolean recortar(gpointer datos) {
    (void)datos;
    malloc_trim(0);
    return G_SOURCE_REMOVE;
}

static void al_cargar_documento(WebKitWebPage* pagina, gpointer datos) {
    (void)pagina;
    (void)datos;
    g_timeout_add(PRIMER_RECORTE_MS, recortar, NULL);
    g_timeout_add(SEGUNDO_RECORTE_MS, recortar, NULL);
    g_timeout_add(TERCER_RECORTE_MS, recortar, NULL);
}

static void al_crear_pagina(WebKitWebExtension* extension, WebKitWebPage* pagina, gpointer datos) {
    (void)extension;
    (void)datos;
    g_signal_connect(pagina, "document-loaded", G_CALLBACK(al_cargar_documento), NULL);
}

static gboolean al_recibir(WebKitWebExtension* extension, WebKitUserMessage* mensaje, gpointer datos) {
    (void)extension;
    (void)datos;
    if (g_strcmp0(webkit_user_message_get_name(mensaje), "kestrun:soltar_memoria") != 0) return FALSE;
    malloc_trim(0);
    return TRUE;
}

G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
    mallopt(M_MMAP_THRESHOLD, UMBRAL_MAPEO);
    mallopt(M_TRIM_THRESHOLD, UMBRAL_RECORTE);
    g_signal_connect(extension, "page-created", G_CALLBACK(al_crear_pagina), NULL);
    g_signal_connect(extension, "user-message-received", G_CALLBACK(al_recibir), NULL);
}
