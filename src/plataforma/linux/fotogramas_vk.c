// The Vulkan layer announced to every Vulkan program of the user, Proton's games too, wherever they
// start: each vkQueuePresentKHR sends one datagram to the capture program, as the OpenGL preload
// does for buffer swaps, and draws the overlays' pictures over the image when the application
// shows them inside this game (capas_vk.c). Otherwise it changes nothing the game sees.
#define VK_NO_PROTOTYPES
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <vulkan/vk_layer.h>
#include <vulkan/vulkan.h>

#include "capas_vk.h"
#include "fotogramas_envio.h"

#define VISIBLE __attribute__((visibility("default")))

// Every dispatchable object starts with the loader's dispatch table: objects of one instance, or
// of one device and its queues, share that pointer, which finds what the next layer answers.
static void* clave(const void* objeto) { return *(void* const*)objeto; }

// The list owns its nodes: capa_CreateInstance allocates one after the real creation succeeds, and
// capa_DestroyInstance unlinks and frees it.
struct instancia {
    void* clave;
    VkInstance manejador;
    PFN_vkGetInstanceProcAddr siguiente;
    PFN_vkDestroyInstance destruir;
    struct instancia* sig;
};

// The next layer's functions are resolved once, when the device is created, so a present costs a
// list walk and no lookup by name.
struct dispositivo {
    void* clave;
    PFN_vkGetDeviceProcAddr siguiente;
    PFN_vkDestroyDevice destruir;
    // Also serves as the sign that swapchains are enabled: while it is NULL,
    // capa_GetDeviceProcAddr offers none of the swapchain functions.
    PFN_vkQueuePresentKHR presentar;
    PFN_vkGetDeviceQueue cola;
    PFN_vkGetDeviceQueue2 cola2;
    PFN_vkCreateSwapchainKHR crear_cadena;
    PFN_vkDestroySwapchainKHR destruir_cadena;
    // Stays NULL, from calloc, unless the device has the swapchain functions and its instance was
    // found; it is handed to the capas_vk functions as it is.
    struct capas_vk* capas;
    struct dispositivo* sig;
};

// Few instances and devices live at once, and each present looks its device up: a list read
// under a shared lock is enough.
static struct instancia* instancias;
static struct dispositivo* dispositivos;
// Guards both lists. Only adding or removing a node takes it for writing, and the functions stored
// in the nodes are called after it is released.
static pthread_rwlock_t cerrojo = PTHREAD_RWLOCK_INITIALIZER;

// The caller must hold cerrojo, since another thread could otherwise unlink and free the node
// being read. NULL means no such instance was recorded.
static struct instancia* instancia_de(void* k) {
    for (struct instancia* i = instancias; i; i = i->sig)
        if (i->clave == k) return i;
    return NULL;
}

// Takes the key of a device or of one of its queues, under the same locking rule as instancia_de.
static struct dispositivo* dispositivo_de(void* k) {
    for (struct dispositivo* d = dispositivos; d; d = d->sig)
        if (d->clave == k) return d;
    return NULL;
}

static VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL capa_GetInstanceProcAddr(VkInstance instancia, const char* nombre);
static VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL capa_GetDeviceProcAddr(VkDevice dispositivo, const char* nombre);

// Finds this layer's link in the loader's chain, creates the instance through the next layer, then
// records it so that later calls can be routed by its key.
static VKAPI_ATTR VkResult VKAPI_CALL capa_CreateInstance(const VkInstanceCreateInfo* info,
                                                          const VkAllocationCallbacks* asignador,
                                                          VkInstance* instancia) {
    // The loader passes its data as structures in the pNext chain. Several can share this sType,
    // so the function field is what tells the link from the others.
    VkLayerInstanceCreateInfo* enlace = (VkLayerInstanceCreateInfo*)info->pNext;
    while (enlace && !(enlace->sType == VK_STRUCTURE_TYPE_LOADER_INSTANCE_CREATE_INFO &&
                       enlace->function == VK_LAYER_LINK_INFO))
        enlace = (VkLayerInstanceCreateInfo*)enlace->pNext;
    if (!enlace || !enlace->u.pLayerInfo) return VK_ERROR_INITIALIZATION_FAILED;
    // Must be read before the link is advanced below; afterwards pLayerInfo describes the next
    // layer's successor.
    PFN_vkGetInstanceProcAddr siguiente = enlace->u.pLayerInfo->pfnNextGetInstanceProcAddr;
    // No instance exists yet, and Vulkan lets vkCreateInstance be looked up with a null handle.
    PFN_vkCreateInstance crear = (PFN_vkCreateInstance)siguiente(VK_NULL_HANDLE, "vkCreateInstance");
    if (!crear) return VK_ERROR_INITIALIZATION_FAILED;
    // The next layer finds its own link where ours was.
    enlace->u.pLayerInfo = enlace->u.pLayerInfo->pNext;
    VkResult r = crear(info, asignador, instancia);
    if (r != VK_SUCCESS) return r;

    struct instancia* nueva = calloc(1, sizeof *nueva);
    if (!nueva) return VK_SUCCESS;  // the game runs unmeasured rather than failing
    // The key lies inside the object itself, so it can be read only now that the creation has
    // succeeded.
    nueva->clave = clave(*instancia);
    nueva->manejador = *instancia;
    nueva->siguiente = siguiente;
    nueva->destruir = (PFN_vkDestroyInstance)siguiente(*instancia, "vkDestroyInstance");
    // The node is complete before it is linked, so a reader never meets one with fields still to
    // be filled.
    pthread_rwlock_wrlock(&cerrojo);
    nueva->sig = instancias;
    instancias = nueva;
    pthread_rwlock_unlock(&cerrojo);
    return VK_SUCCESS;
}

static VKAPI_ATTR void VKAPI_CALL capa_DestroyInstance(VkInstance instancia, const VkAllocationCallbacks* asignador) {
    if (!instancia) return;
    PFN_vkDestroyInstance destruir = NULL;
    pthread_rwlock_wrlock(&cerrojo);
    // p points at the link that leads to the current node, so the first node and a middle one are
    // removed alike: with A, B, C and B leaving, p is &A->sig and A then points at C.
    for (struct instancia** p = &instancias; *p; p = &(*p)->sig) {
        if ((*p)->clave == clave(instancia)) {
            struct instancia* i = *p;
            *p = i->sig;
            // Copied out because the node is freed before the call is made.
            destruir = i->destruir;
            free(i);
            break;
        }
    }
    pthread_rwlock_unlock(&cerrojo);
    // Comes last: the key is read through the handle, which is no longer valid after this. With
    // the node already gone, a new instance that gets the same key cannot match a stale one.
    if (destruir) destruir(instancia, asignador);
}

// Works as capa_CreateInstance does, with two additions: it keeps the loader's callback for new
// dispatchable objects, and it sets up the overlays when the device can present.
static VKAPI_ATTR VkResult VKAPI_CALL capa_CreateDevice(VkPhysicalDevice fisico, const VkDeviceCreateInfo* info,
                                                        const VkAllocationCallbacks* asignador,
                                                        VkDevice* dispositivo) {
    VkLayerDeviceCreateInfo* enlace = (VkLayerDeviceCreateInfo*)info->pNext;
    while (enlace &&
           !(enlace->sType == VK_STRUCTURE_TYPE_LOADER_DEVICE_CREATE_INFO && enlace->function == VK_LAYER_LINK_INFO))
        enlace = (VkLayerDeviceCreateInfo*)enlace->pNext;
    if (!enlace || !enlace->u.pLayerInfo) return VK_ERROR_INITIALIZATION_FAILED;
    // The loader's hook that makes objects we create dispatchable (our command buffers).
    PFN_vkSetDeviceLoaderData cargar = NULL;
    // A separate walk, because the callback sits in another structure of the same chain. If there
    // is none, cargar stays NULL and is passed on like that.
    for (const VkLayerDeviceCreateInfo* l = (const VkLayerDeviceCreateInfo*)info->pNext; l;
         l = (const VkLayerDeviceCreateInfo*)l->pNext)
        if (l->sType == VK_STRUCTURE_TYPE_LOADER_DEVICE_CREATE_INFO && l->function == VK_LOADER_DATA_CALLBACK)
            cargar = l->u.pfnSetDeviceLoaderData;
    PFN_vkGetInstanceProcAddr siguiente_instancia = enlace->u.pLayerInfo->pfnNextGetInstanceProcAddr;
    PFN_vkGetDeviceProcAddr siguiente = enlace->u.pLayerInfo->pfnNextGetDeviceProcAddr;
    // A physical device shares its instance's dispatch table.
    pthread_rwlock_rdlock(&cerrojo);
    // The node is used only under the lock; just the handle is copied out. An unrecorded instance
    // gives VK_NULL_HANDLE, which also rules out the overlays below.
    struct instancia* i = instancia_de(clave(fisico));
    VkInstance instancia = i ? i->manejador : VK_NULL_HANDLE;
    pthread_rwlock_unlock(&cerrojo);
    PFN_vkCreateDevice crear = (PFN_vkCreateDevice)siguiente_instancia(instancia, "vkCreateDevice");
    if (!crear) return VK_ERROR_INITIALIZATION_FAILED;
    // Both next-layer lookups were taken above, before this step moves the link on.
    enlace->u.pLayerInfo = enlace->u.pLayerInfo->pNext;
    VkResult r = crear(fisico, info, asignador, dispositivo);
    if (r != VK_SUCCESS) return r;

    struct dispositivo* nuevo = calloc(1, sizeof *nuevo);
    if (!nuevo) return VK_SUCCESS;
    nuevo->clave = clave(*dispositivo);
    nuevo->siguiente = siguiente;
    nuevo->destruir = (PFN_vkDestroyDevice)siguiente(*dispositivo, "vkDestroyDevice");
    // Nothing when the game did not enable swapchains: then it never presents.
    nuevo->presentar = (PFN_vkQueuePresentKHR)siguiente(*dispositivo, "vkQueuePresentKHR");
    nuevo->cola = (PFN_vkGetDeviceQueue)siguiente(*dispositivo, "vkGetDeviceQueue");
    // May be NULL, as vkGetDeviceQueue2 came with Vulkan 1.1; the lookup function then hides ours
    // as well.
    nuevo->cola2 = (PFN_vkGetDeviceQueue2)siguiente(*dispositivo, "vkGetDeviceQueue2");
    nuevo->crear_cadena = (PFN_vkCreateSwapchainKHR)siguiente(*dispositivo, "vkCreateSwapchainKHR");
    nuevo->destruir_cadena = (PFN_vkDestroySwapchainKHR)siguiente(*dispositivo, "vkDestroySwapchainKHR");
    // Done before the device is linked, so whoever finds the node sees the final value of capas.
    if (nuevo->presentar && nuevo->crear_cadena && nuevo->destruir_cadena && instancia)
        nuevo->capas = capas_vk_crear(fisico, instancia, siguiente_instancia, *dispositivo, siguiente, cargar);
    pthread_rwlock_wrlock(&cerrojo);
    nuevo->sig = dispositivos;
    dispositivos = nuevo;
    pthread_rwlock_unlock(&cerrojo);
    return VK_SUCCESS;
}

static VKAPI_ATTR void VKAPI_CALL capa_DestroyDevice(VkDevice dispositivo, const VkAllocationCallbacks* asignador) {
    if (!dispositivo) return;
    PFN_vkDestroyDevice destruir = NULL;
    pthread_rwlock_wrlock(&cerrojo);
    for (struct dispositivo** p = &dispositivos; *p; p = &(*p)->sig) {
        // The key is compared while the device still exists, for it is read from the device's own
        // memory.
        if ((*p)->clave == clave(dispositivo)) {
            struct dispositivo* d = *p;
            *p = d->sig;
            destruir = d->destruir;
            // Runs before the device is destroyed, because Vulkan wants everything made from a
            // device gone first.
            capas_vk_destruir(d->capas);
            free(d);
            break;
        }
    }
    pthread_rwlock_unlock(&cerrojo);
    if (destruir) destruir(dispositivo, asignador);
}

// Copies the two pointers it needs under the shared lock and releases it before presenting, so a
// present that blocks in the driver holds up no thread that creates or destroys a device.
static VKAPI_ATTR VkResult VKAPI_CALL capa_QueuePresentKHR(VkQueue cola, const VkPresentInfoKHR* info) {
    pthread_rwlock_rdlock(&cerrojo);
    struct dispositivo* d = dispositivo_de(clave(cola));
    PFN_vkQueuePresentKHR presentar = d ? d->presentar : NULL;
    struct capas_vk* capas = d ? d->capas : NULL;
    pthread_rwlock_unlock(&cerrojo);
    // Reached when the queue's device was not recorded or has no present function: there is
    // nothing to forward to, so no datagram is sent either.
    if (!presentar) return VK_ERROR_DEVICE_LOST;
    // Sent before the overlays and the real present, so its timestamp marks when the game asked
    // for the present and leaves out the time those take.
    fotogramas_avisar_presente();
    // The device outlives its presents: the game destroys it only once they are done.
    return capas_vk_presentar(capas, cola, info, presentar);
}

// The node is returned after the lock is released. It stays valid because Vulkan forbids
// destroying a device while another call is using it, and only capa_DestroyDevice frees nodes.
static struct dispositivo* buscar(void* k) {
    pthread_rwlock_rdlock(&cerrojo);
    struct dispositivo* d = dispositivo_de(k);
    pthread_rwlock_unlock(&cerrojo);
    return d;
}

// Intercepted to learn each queue's family, which a VkQueue handle does not reveal. A game may ask
// for the same queue repeatedly, and each time it is announced again.
static VKAPI_ATTR void VKAPI_CALL capa_GetDeviceQueue(VkDevice dispositivo, uint32_t familia, uint32_t indice,
                                                      VkQueue* cola) {
    struct dispositivo* d = buscar(clave(dispositivo));
    if (!d || !d->cola) return;
    d->cola(dispositivo, familia, indice, cola);
    if (*cola) capas_vk_cola(d->capas, *cola, familia);
}

static VKAPI_ATTR void VKAPI_CALL capa_GetDeviceQueue2(VkDevice dispositivo, const VkDeviceQueueInfo2* info,
                                                       VkQueue* cola) {
    struct dispositivo* d = buscar(clave(dispositivo));
    if (!d || !d->cola2) return;
    d->cola2(dispositivo, info, cola);
    // Here the family comes from the request structure instead of a parameter.
    if (*cola) capas_vk_cola(d->capas, *cola, info->queueFamilyIndex);
}

// The swapchain is made exactly as the game asked; the overlays hear of it only on success, since
// the handle means nothing otherwise.
static VKAPI_ATTR VkResult VKAPI_CALL capa_CreateSwapchainKHR(VkDevice dispositivo, const VkSwapchainCreateInfoKHR* info,
                                                              const VkAllocationCallbacks* asignador,
                                                              VkSwapchainKHR* cadena) {
    struct dispositivo* d = buscar(clave(dispositivo));
    if (!d || !d->crear_cadena) return VK_ERROR_INITIALIZATION_FAILED;
    VkResult r = d->crear_cadena(dispositivo, info, asignador, cadena);
    if (r == VK_SUCCESS) capas_vk_cadena(d->capas, info, *cadena);
    return r;
}

static VKAPI_ATTR void VKAPI_CALL capa_DestroySwapchainKHR(VkDevice dispositivo, VkSwapchainKHR cadena,
                                                           const VkAllocationCallbacks* asignador) {
    struct dispositivo* d = buscar(clave(dispositivo));
    if (!d || !d->destruir_cadena) return;
    // The overlays let go of the swapchain while it still exists. Vulkan allows a null handle
    // here: it is not announced, but the call is still forwarded.
    if (cadena) capas_vk_sin_cadena(d->capas, cadena);
    d->destruir_cadena(dispositivo, cadena, asignador);
}

// Gives the game our function for each intercepted name and the next layer's for the rest, so
// those other calls do not pass through this layer at all.
static VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL capa_GetDeviceProcAddr(VkDevice dispositivo, const char* nombre) {
    if (strcmp(nombre, "vkGetDeviceProcAddr") == 0) return (PFN_vkVoidFunction)capa_GetDeviceProcAddr;
    if (strcmp(nombre, "vkDestroyDevice") == 0) return (PFN_vkVoidFunction)capa_DestroyDevice;
    if (!dispositivo) return NULL;
    pthread_rwlock_rdlock(&cerrojo);
    struct dispositivo* d = dispositivo_de(clave(dispositivo));
    PFN_vkGetDeviceProcAddr siguiente = d ? d->siguiente : NULL;
    // Turned into plain flags under the lock, so that d is not touched after the release.
    const int presenta = d && d->presentar;
    const int cola2 = d && d->cola2;
    pthread_rwlock_unlock(&cerrojo);
    // Without swapchains the answer is NULL, as the game would get with no layer present, so it
    // cannot take ours for a working function.
    if (strcmp(nombre, "vkQueuePresentKHR") == 0) return presenta ? (PFN_vkVoidFunction)capa_QueuePresentKHR : NULL;
    if (strcmp(nombre, "vkCreateSwapchainKHR") == 0) return presenta ? (PFN_vkVoidFunction)capa_CreateSwapchainKHR : NULL;
    if (strcmp(nombre, "vkDestroySwapchainKHR") == 0)
        return presenta ? (PFN_vkVoidFunction)capa_DestroySwapchainKHR : NULL;
    // Needs no flag, being part of Vulkan since 1.0.
    if (strcmp(nombre, "vkGetDeviceQueue") == 0) return (PFN_vkVoidFunction)capa_GetDeviceQueue;
    if (strcmp(nombre, "vkGetDeviceQueue2") == 0) return cola2 ? (PFN_vkVoidFunction)capa_GetDeviceQueue2 : NULL;
    return siguiente ? siguiente(dispositivo, nombre) : NULL;
}

// The instance-level counterpart. It answers device functions too, because a game may fetch them
// through the instance.
static VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL capa_GetInstanceProcAddr(VkInstance instancia, const char* nombre) {
    if (strcmp(nombre, "vkGetInstanceProcAddr") == 0) return (PFN_vkVoidFunction)capa_GetInstanceProcAddr;
    if (strcmp(nombre, "vkCreateInstance") == 0) return (PFN_vkVoidFunction)capa_CreateInstance;
    if (strcmp(nombre, "vkDestroyInstance") == 0) return (PFN_vkVoidFunction)capa_DestroyInstance;
    if (strcmp(nombre, "vkCreateDevice") == 0) return (PFN_vkVoidFunction)capa_CreateDevice;
    if (strcmp(nombre, "vkGetDeviceProcAddr") == 0) return (PFN_vkVoidFunction)capa_GetDeviceProcAddr;
    if (strcmp(nombre, "vkDestroyDevice") == 0) return (PFN_vkVoidFunction)capa_DestroyDevice;
    // Of the names that can be asked for without an instance, only those compared above are
    // answered.
    if (!instancia) return NULL;
    pthread_rwlock_rdlock(&cerrojo);
    struct instancia* i = instancia_de(clave(instancia));
    PFN_vkGetInstanceProcAddr siguiente = i ? i->siguiente : NULL;
    pthread_rwlock_unlock(&cerrojo);
    return siguiente ? siguiente(instancia, nombre) : NULL;
}

// The loader's way in: it finds this one symbol by name and gets the two lookup functions, through
// which the rest is reached.
VISIBLE VKAPI_ATTR VkResult VKAPI_CALL vkNegotiateLoaderLayerInterfaceVersion(VkNegotiateLayerInterface* version) {
    if (!version || version->sType != LAYER_NEGOTIATE_INTERFACE_STRUCT || version->loaderLayerInterfaceVersion < 2)
        return VK_ERROR_INITIALIZATION_FAILED;
    // Settles on version 2 whatever higher one is offered: a loader that proposes 5 reads back 2,
    // and one that proposes 1 was refused above.
    version->loaderLayerInterfaceVersion = 2;
    version->pfnGetInstanceProcAddr = capa_GetInstanceProcAddr;
    version->pfnGetDeviceProcAddr = capa_GetDeviceProcAddr;
    // NULL tells the loader that this layer adds no physical-device functions of its own.
    version->pfnGetPhysicalDeviceProcAddr = NULL;
    return VK_SUCCESS;
}
