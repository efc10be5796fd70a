// The benchmark scene drawn for real on Mesa's software card under Vulkan's validation layer: the
// frame's passes, the integrity check against the processor's table, and the final image.
#include "bench/gpu/escena.hpp"

#include <dlfcn.h>
#include <png.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "apoyo/temporal.hpp"

namespace {

namespace escena = bench_gpu::escena;

template <class T>
T estructura(VkStructureType tipo) {
    T x{};
    x.sType = tipo;
    return x;
}

// A host-visible buffer of the scene's device, for what the test reads back or writes in.
struct Temporal {
    escena::EscenaGpu& e;
    VkBuffer bufer = VK_NULL_HANDLE;
    VkDeviceMemory memoria = VK_NULL_HANDLE;
    Temporal(escena::EscenaGpu& escena, VkDeviceSize tamano) : e(escena) {
        auto info = estructura<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
        info.size = tamano;
        info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
        EXPECT_EQ(vkCreateBuffer(e.dispositivo, &info, nullptr, &bufer), VK_SUCCESS);
        VkMemoryRequirements req;
        vkGetBufferMemoryRequirements(e.dispositivo, bufer, &req);
        auto reserva = estructura<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
        reserva.allocationSize = req.size;
        const auto quiere = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        for (std::uint32_t i = 0; i < e.memorias.memoryTypeCount; ++i)
            if ((req.memoryTypeBits & (1u << i)) && (e.memorias.memoryTypes[i].propertyFlags & quiere) == quiere) {
                reserva.memoryTypeIndex = i;
                break;
            }
        EXPECT_EQ(vkAllocateMemory(e.dispositivo, &reserva, nullptr, &memoria), VK_SUCCESS);
        vkBindBufferMemory(e.dispositivo, bufer, memoria, 0);
    }
    ~Temporal() {
        vkDestroyBuffer(e.dispositivo, bufer, nullptr);
        vkFreeMemory(e.dispositivo, memoria, nullptr);
    }
    std::vector<std::uint8_t> leer(std::size_t n) {
        std::vector<std::uint8_t> v(n);
        void* p = nullptr;
        vkMapMemory(e.dispositivo, memoria, 0, n, 0, &p);
        std::memcpy(v.data(), p, n);
        vkUnmapMemory(e.dispositivo, memoria);
        return v;
    }
};

template <class F>
void una_vez(escena::EscenaGpu& e, F grabar) {
    auto asignar = estructura<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    asignar.commandPool = e.comandos;
    asignar.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    asignar.commandBufferCount = 1;
    VkCommandBuffer cmd;
    ASSERT_EQ(vkAllocateCommandBuffers(e.dispositivo, &asignar, &cmd), VK_SUCCESS);
    auto inicio = estructura<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    vkBeginCommandBuffer(cmd, &inicio);
    auto b = estructura<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
    b.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    b.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &b, 0,
                         nullptr, 0, nullptr);
    grabar(cmd);
    vkEndCommandBuffer(cmd);
    auto envio = estructura<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    envio.commandBufferCount = 1;
    envio.pCommandBuffers = &cmd;
    ASSERT_EQ(vkQueueSubmit(e.cola, 1, &envio, VK_NULL_HANDLE), VK_SUCCESS);
    vkQueueWaitIdle(e.cola);
    vkFreeCommandBuffers(e.dispositivo, e.comandos, 1, &cmd);
}

// The final image's RGBA bytes, row by row.
std::vector<std::uint8_t> imagen_final(escena::EscenaGpu& e) {
    const auto t = e.render;
    Temporal destino(e, VkDeviceSize{t.ancho} * t.alto * 4);
    una_vez(e, [&](VkCommandBuffer cmd) {
        auto b = estructura<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
        b.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        b.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        b.oldLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
        b.newLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
        b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.image = e.final.imagen;
        b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0,
                             nullptr, 1, &b);
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {t.ancho, t.alto, 1};
        vkCmdCopyImageToBuffer(cmd, e.final.imagen, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, destino.bufer, 1, &region);
        std::swap(b.oldLayout, b.newLayout);
        b.srcAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        b.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
        vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0,
                             nullptr, 1, &b);
    });
    return destino.leer(std::size_t{t.ancho} * t.alto * 4);
}

void escribir_png(const std::filesystem::path& ruta, const std::vector<std::uint8_t>& rgba, escena::Tamano t) {
    std::FILE* f = std::fopen(ruta.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, t.ancho, t.alto, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < t.alto; ++y) png_write_row(png, rgba.data() + std::size_t{y} * t.ancho * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

class EscenaEnTarjeta : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The driver and the layer stay loaded, so what they keep to the end is told apart by name.
        dlopen("libvulkan_lvp.so", RTLD_LAZY | RTLD_NODELETE);
        dlopen("libVkLayer_khronos_validation.so", RTLD_LAZY | RTLD_NODELETE);
        carpeta_ = new apoyo::CarpetaTemporal();
        const auto ajustes = carpeta_->ruta() / "vk_layer_settings.txt";
        apoyo::escribir(ajustes, "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
                                 "khronos_validation.log_filename = " + (carpeta_->ruta() / "validacion.txt").string() +
                                     "\nkhronos_validation.report_flags = error,warn\n");
        setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
        setenv("VK_LAYER_SETTINGS_PATH", ajustes.c_str(), 1);
        bench_gpu::Opciones o;
        o.ancho = 640;
        o.alto = 360;
        auto e = escena::crear(o, nullptr, true);
        unsetenv("VK_INSTANCE_LAYERS");
        unsetenv("VK_LAYER_SETTINGS_PATH");
        ASSERT_TRUE(e) << e.error().mensaje;
        escena_ = e->release();
    }
    static void TearDownTestSuite() {
        delete escena_;
        escena_ = nullptr;
        delete carpeta_;
        carpeta_ = nullptr;
    }

    void sin_errores_de_validacion() {
        const std::string registro = apoyo::leer(carpeta_->ruta() / "validacion.txt");
        EXPECT_EQ(registro.find("ERROR"), std::string::npos) << registro;
    }

    static inline escena::EscenaGpu* escena_ = nullptr;
    static inline apoyo::CarpetaTemporal* carpeta_ = nullptr;
};

TEST_F(EscenaEnTarjeta, fotogramas_sin_errores_y_una_imagen_con_contenido) {
    ASSERT_NE(escena_, nullptr);
    auto& e = *escena_;
    EXPECT_EQ(e.tipo, "otra");  // the software card, let in by the tests' switch
    EXPECT_GT(e.gemas, 25'000u);
    const auto antes = escena::leer_errores(e);
    std::vector<std::uint32_t> huecos;
    bench_gpu::EnvioFotograma ultimo;
    // A software card takes seconds a frame: a few frames cover every slot and reuse the first.
    for (int i = 1; i <= 6; ++i) {
        ultimo = escena::dibujar(e, static_cast<float>(i), false, 0.0f);
        huecos.push_back(ultimo.hueco);
    }
    ASSERT_TRUE(escena::esperar(e, ultimo.envio));
    EXPECT_EQ(huecos, (std::vector<std::uint32_t>{0, 1, 2, 3, 0, 1}));
    EXPECT_EQ(ultimo.con_marcas, e.marcas);
    EXPECT_EQ(escena::leer_errores(e), antes);
    EXPECT_EQ(antes, 0u);

    // The last frame is t = 6: its picture is kept for a person to look at.
    const auto rgba = imagen_final(e);
    escribir_png(carpeta_->ruta() / "escena_t6.png", rgba, e.render);
    std::filesystem::copy_file(carpeta_->ruta() / "escena_t6.png",
                               std::filesystem::path(KESTRUN_BINARIO) / "escena_t6.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::set<std::uint32_t> colores;
    for (std::size_t i = 0; i < rgba.size(); i += 4 * 97) {
        std::uint32_t c;
        std::memcpy(&c, &rgba[i], 4);
        colores.insert(c);
    }
    EXPECT_GT(colores.size(), 50u);
    if (e.marcas) {
        // Both timestamps of the slot were copied out, the end after the beginning.
        const auto& b = e.lectura_marcas[ultimo.hueco];
        void* p = nullptr;
        ASSERT_EQ(vkMapMemory(e.dispositivo, b.memoria, 0, 16, 0, &p), VK_SUCCESS);
        std::uint64_t marcas[2];
        std::memcpy(marcas, p, 16);
        vkUnmapMemory(e.dispositivo, b.memoria);
        EXPECT_GT(marcas[1], marcas[0]);
    }
    sin_errores_de_validacion();
}

TEST_F(EscenaEnTarjeta, una_entrada_falsa_cuenta_uno_por_fotograma) {
    ASSERT_NE(escena_, nullptr);
    auto& e = *escena_;
    const auto antes = escena::leer_errores(e);
    const std::uint32_t falso = 0xDEADBEEF, verdadero = escena::tabla_comprobar()[4242];
    ASSERT_NE(falso, verdadero);
    una_vez(e, [&](VkCommandBuffer cmd) { vkCmdUpdateBuffer(cmd, e.tabla.bufer, 4242 * 4, 4, &falso); });
    bench_gpu::EnvioFotograma f;
    for (std::uint32_t i = 1; i <= 2; ++i) {
        f = escena::dibujar(e, 1.0f, false, 0.0f);
        ASSERT_TRUE(escena::esperar(e, f.envio));
        EXPECT_EQ(escena::leer_errores(e), antes + i);
    }
    una_vez(e, [&](VkCommandBuffer cmd) { vkCmdUpdateBuffer(cmd, e.tabla.bufer, 4242 * 4, 4, &verdadero); });
    f = escena::dibujar(e, 1.0f, false, 0.0f);
    ASSERT_TRUE(escena::esperar(e, f.envio));
    // Never cleared during a run: the count stays where it got to.
    EXPECT_EQ(escena::leer_errores(e), antes + 2);
    sin_errores_de_validacion();
}

TEST(EscenaCrear, rechazos) {
    bench_gpu::Opciones o;
    o.ancho = 64;
    o.alto = 36;
    o.dx12 = true;
    auto dx = escena::crear(o, nullptr, true);
    ASSERT_FALSE(dx);
    EXPECT_EQ(dx.error().mensaje, "sin_dx12");
    // This machine's only card is the software one: refused without the tests' switch.
    o.dx12 = false;
    auto cpu = escena::crear(o, nullptr, false);
    ASSERT_FALSE(cpu);
    EXPECT_EQ(cpu.error().mensaje, "sin_vulkan");
}

}  // namespace
