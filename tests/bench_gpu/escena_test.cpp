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
#include "apoyo/rutas.hpp"
#include "bench/gpu/gpu.hpp"
#include "bench_gpu_pruebas/muestras.h"

namespace {

namespace escena = bench_gpu::escena;

// Value-initialises the structure, so pNext, flags and every field a caller leaves alone are zero
// or null. Vulkan reads those fields, so uninitialised ones would be garbage pointers or counts.
template <class T>
T estructura(VkStructureType tipo) {
    T x{};
    x.sType = tipo;
    return x;
}

// A host-visible buffer of the scene's device, for what the test reads back or writes in.
struct Temporal {
    // Borrowed: the scene has to outlive this object, because the destructor and leer go through
    // its device.
    escena::EscenaGpu& e;
    VkBuffer bufer = VK_NULL_HANDLE;
    VkDeviceMemory memoria = VK_NULL_HANDLE;
    // Transfer in both directions is included whatever the caller asks; uso adds what else is
    // needed, such as storage use for a compute shader's output.
    Temporal(escena::EscenaGpu& escena, VkDeviceSize tamano, VkBufferUsageFlags uso = 0) : e(escena) {
        auto info = estructura<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
        info.size = tamano;
        info.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT | uso;
        EXPECT_EQ(vkCreateBuffer(e.dispositivo, &info, nullptr, &bufer), VK_SUCCESS);
        VkMemoryRequirements req;
        vkGetBufferMemoryRequirements(e.dispositivo, bufer, &req);
        auto reserva = estructura<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
        reserva.allocationSize = req.size;
        // Host-coherent memory needs no flush or invalidate call around the mapping. The test
        // against quiere asks for both bits at once, since a mere nonzero result would also accept
        // a type that is visible but not coherent.
        const auto quiere = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        // The first suitable type wins. Bit i of memoryTypeBits says whether the buffer may live
        // in type i: with 0b110, type 0 is passed over and type 1 is the first whose properties
        // are looked at.
        for (std::uint32_t i = 0; i < e.memorias.memoryTypeCount; ++i)
            if ((req.memoryTypeBits & (1u << i)) && (e.memorias.memoryTypes[i].propertyFlags & quiere) == quiere) {
                reserva.memoryTypeIndex = i;
                break;
            }
        EXPECT_EQ(vkAllocateMemory(e.dispositivo, &reserva, nullptr, &memoria), VK_SUCCESS);
        vkBindBufferMemory(e.dispositivo, bufer, memoria, 0);
    }
    // The card must have finished with the buffer by now. Users here meet that by recording
    // through una_vez, which waits for the queue before it returns.
    ~Temporal() {
        vkDestroyBuffer(e.dispositivo, bufer, nullptr);
        vkFreeMemory(e.dispositivo, memoria, nullptr);
    }
    // Copies the first n bytes, so n may not exceed the size given to the constructor. The result
    // is a copy and stays valid after the buffer is gone.
    std::vector<std::uint8_t> leer(std::size_t n) {
        std::vector<std::uint8_t> v(n);
        void* p = nullptr;
        vkMapMemory(e.dispositivo, memoria, 0, n, 0, &p);
        std::memcpy(v.data(), p, n);
        vkUnmapMemory(e.dispositivo, memoria);
        return v;
    }
};

// Records the caller's commands in a throwaway command buffer, submits it and blocks until the
// queue is idle. grabar runs before this returns, so its lambda may capture locals by reference. A
// failed ASSERT leaves only this function; the caller carries on.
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
    // The barrier's first scope reaches back to work submitted earlier on the same queue, so
    // frames already drawn finish writing before the caller's commands read or overwrite their
    // resources.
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
    // No fence is passed to the submit, so this wait is what tells that the commands have ended.
    // Freeing the command buffer while it was still pending would be invalid.
    vkQueueWaitIdle(e.cola);
    vkFreeCommandBuffers(e.dispositivo, e.comandos, 1, &cmd);
}

// The final image's RGBA bytes, row by row.
std::vector<std::uint8_t> imagen_final(escena::EscenaGpu& e) {
    const auto t = e.render;
    // Four bytes per pixel, tightly packed: 640 by 360 takes 921,600 bytes. The width is widened
    // first so the product is not computed in 32 bits.
    Temporal destino(e, VkDeviceSize{t.ancho} * t.alto * 4);
    una_vez(e, [&](VkCommandBuffer cmd) {
        auto b = estructura<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
        b.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
        b.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        // The old layout has to be the one the frame left the image in, since a transition from
        // any other may not keep the contents. The copy then needs the transfer-source layout.
        b.oldLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
        b.newLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
        b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        b.image = e.final.imagen;
        b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
        vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0, nullptr, 0,
                             nullptr, 1, &b);
        // The zeroed bufferRowLength and bufferImageHeight mean rows follow one another without
        // padding, which is what escribir_png and the colour sampling count on.
        VkBufferImageCopy region{};
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {t.ancho, t.alto, 1};
        vkCmdCopyImageToBuffer(cmd, e.final.imagen, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, destino.bufer, 1, &region);
        // The same barrier is turned round to put the image back in its shader-read layout, so the
        // scene's own tracking still holds for the next frame and the next call of this function.
        std::swap(b.oldLayout, b.newLayout);
        b.srcAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
        b.dstAccessMask = VK_ACCESS_SHADER_READ_BIT;
        vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr, 0,
                             nullptr, 1, &b);
    });
    return destino.leer(std::size_t{t.ancho} * t.alto * 4);
}

// Expects 8-bit RGBA rows without padding, t.alto of them. If the file can't be opened, the ASSERT
// returns before libpng has allocated anything.
void escribir_png(const std::filesystem::path& ruta, const std::vector<std::uint8_t>& rgba, escena::Tamano t) {
    std::FILE* f = std::fopen(ruta.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, t.ancho, t.alto, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Row y starts at y * ancho * 4: with a width of 640, row 2 begins at byte 5120. The index is
    // widened before multiplying.
    for (std::uint32_t y = 0; y < t.alto; ++y) png_write_row(png, rgba.data() + std::size_t{y} * t.ancho * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// The driver and the layer stay loaded, so what they keep to the end is told apart by name.
void mantener_cargados() {
    // RTLD_NODELETE pins the library for the life of the process, so a later dlclose by the Vulkan
    // loader doesn't unmap it and addresses inside it can still be resolved to names. The handles
    // are not needed afterwards.
    dlopen("libvulkan_lvp.so", RTLD_LAZY | RTLD_NODELETE);
    dlopen("libVkLayer_khronos_validation.so", RTLD_LAZY | RTLD_NODELETE);
}

// One scene serves the whole suite, so state carries over between tests: the slot cycle, the error
// count and the validation log. Tests therefore compare the count with a value read at their own
// start, and one that alters the scene has to put it back.
class EscenaEnTarjeta : public testing::Test {
protected:
    static void SetUpTestSuite() {
        mantener_cargados();
        carpeta_ = new apoyo::CarpetaTemporal();
        // The settings file sends the layer's messages to a log in the temporary folder, which
        // sin_errores_de_validacion reads. Warnings are logged as well but don't fail a test.
        const auto ajustes = carpeta_->ruta() / "vk_layer_settings.txt";
        apoyo::escribir(ajustes, "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
                                 "khronos_validation.log_filename = " + (carpeta_->ruta() / "validacion.txt").string() +
                                     "\nkhronos_validation.report_flags = error,warn\n");
        // These variables have to be in place before escena::crear, because the loader and the
        // layer read them when the Vulkan instance is made.
        setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
        setenv("VK_LAYER_SETTINGS_PATH", ajustes.c_str(), 1);
        // The benchmark's shortest runs, as its children get them in the tests.
        setenv("KESTRUN_BENCH_BREVE", "1", 1);
        bench_gpu::Opciones o;
        o.ancho = 640;
        o.alto = 360;
        // The last argument lets a software card in; the rechazos test passes false and is
        // refused.
        auto e = escena::crear(o, nullptr, true);
        // Cleared before the ASSERT, so that even a failed creation doesn't leave the layer
        // switched on for other tests in this process.
        unsetenv("VK_INSTANCE_LAYERS");
        unsetenv("VK_LAYER_SETTINGS_PATH");
        unsetenv("KESTRUN_BENCH_BREVE");
        ASSERT_TRUE(e) << e.error().mensaje;
        // Ownership passes to the raw static pointer, and TearDownTestSuite deletes it. If
        // creation failed, the pointer stays null, which is why each test checks it before
        // dereferencing.
        escena_ = e->release();
    }
    static void TearDownTestSuite() {
        // The scene goes first, while the folder holding the validation log is still there. Both
        // deletes are harmless on null, after a setup that stopped early.
        delete escena_;
        escena_ = nullptr;
        delete carpeta_;
        carpeta_ = nullptr;
    }

    // Reads the log of the whole suite so far, so an error caused by an earlier test fails the
    // later ones too. The full log is printed to show where it came from.
    void sin_errores_de_validacion() {
        const std::string registro = apoyo::leer(carpeta_->ruta() / "validacion.txt");
        EXPECT_EQ(registro.find("ERROR"), std::string::npos) << registro;
    }

    // Static because GoogleTest builds a new fixture object for each test, while these two must
    // last from the first test to the last.
    static inline escena::EscenaGpu* escena_ = nullptr;
    static inline apoyo::CarpetaTemporal* carpeta_ = nullptr;
};

TEST_F(EscenaEnTarjeta, fotogramas_sin_errores_y_una_imagen_con_contenido) {
    ASSERT_NE(escena_, nullptr);
    auto& e = *escena_;
    EXPECT_EQ(e.tipo, "procesador");  // the software card, let in by the tests' switch
    // Integer division makes the bound 1562, so at least 1563 gems are needed.
    EXPECT_GT(e.gemas, 25'000u / 16) << "a sixteenth of the field, in the shortest runs";
    // The count may already be above zero: the false-entry test raises it by two and it isn't
    // reset. Only the difference from here on says anything about these frames.
    const auto antes = escena::leer_errores(e);
    std::vector<std::uint32_t> huecos;
    bench_gpu::EnvioFotograma ultimo;
    // Eight frames go round every slot twice, so each slot is waited on and reused once. Each frame
    // costs seconds of processor time on the software card under the sanitizers (its vertex stage
    // takes a fresh block for every gem, which the sanitizers' allocator maps and unmaps each time:
    // hence the shortest runs' sixteenth of the field).
    for (int i = 13; i <= 20; ++i) {
        ultimo = escena::dibujar(e, static_cast<float>(i), false, 0.0f);
        huecos.push_back(ultimo.hueco);
    }
    // The last frame has to be complete before its timestamps, error count and image are looked
    // at.
    ASSERT_TRUE(escena::esperar(e, ultimo.envio));
    // The suite shares one scene, so the cycle goes on from wherever an earlier test left it.
    for (std::size_t i = 0; i < huecos.size(); ++i) EXPECT_EQ(huecos[i], (huecos[0] + i) % 4) << i;
    EXPECT_EQ(ultimo.con_marcas, e.marcas);
    // A correct card adds nothing, however many frames run.
    EXPECT_EQ(escena::leer_errores(e), antes);

    // The last frame is t = 20: its picture is kept for a person to look at.
    const auto rgba = imagen_final(e);
    escribir_png(carpeta_->ruta() / "escena_t20.png", rgba, e.render);
    // The original lies in the suite's temporary folder, so a copy goes beside the binaries.
    // Without overwrite_existing, a second run would throw on finding the earlier picture.
    std::filesystem::copy_file(carpeta_->ruta() / "escena_t20.png",
                               std::filesystem::path(apoyo::carpeta_binarios()) / "escena_t20.png",
                               std::filesystem::copy_options::overwrite_existing);
    std::set<std::uint32_t> colores;
    // Looks at one pixel in 97. For 640 by 360 that is 2376 samples, and since 640 is not a
    // multiple of 97 the sampled columns shift from row to row. A blank or flat picture would give
    // one or a few colours, far below the 50 required.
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
        // Two 64-bit timestamps make 16 bytes. They belong to the last frame, as no later one has
        // reused its slot yet.
        ASSERT_EQ(vkMapMemory(e.dispositivo, b.memoria, 0, 16, 0, &p), VK_SUCCESS);
        std::uint64_t marcas[2];
        std::memcpy(marcas, p, 16);
        vkUnmapMemory(e.dispositivo, b.memoria);
        EXPECT_GT(marcas[1], marcas[0]);
    }
    sin_errores_de_validacion();
}

TEST_F(EscenaEnTarjeta, sin_marcas_de_tiempo_ni_consulta_ni_copia) {
    ASSERT_NE(escena_, nullptr);
    auto& e = *escena_;
    // If the card had no timestamps, the test would pass without having turned anything off.
    ASSERT_TRUE(e.marcas) << "the software card has timestamps";
    // Every slot's readback holds a mark that a frame copying its timestamps would overwrite.
    constexpr std::uint64_t kMarca = 0x5A5A5A5A5A5A5A5Aull;
    // Every slot is marked because the one the next frame takes depends on the tests run before.
    // Writing from the host is possible here since the earlier tests waited for their frames.
    for (const auto& b : e.lectura_marcas) {
        void* p = nullptr;
        ASSERT_EQ(vkMapMemory(e.dispositivo, b.memoria, 0, 16, 0, &p), VK_SUCCESS);
        const std::uint64_t marcas[2] = {kMarca, kMarca};
        std::memcpy(p, marcas, 16);
        vkUnmapMemory(e.dispositivo, b.memoria);
    }
    const auto antes = escena::leer_errores(e);
    // A card without timestamps: the frame is drawn and checked, with no query and no copy.
    e.marcas = false;
    const auto f = escena::dibujar(e, 2.0f, false, 0.0f);
    // The result is kept and asserted only after marcas is restored. An ASSERT at this point would
    // leave the shared scene without timestamps for the following tests.
    const bool hecho = escena::esperar(e, f.envio);
    e.marcas = true;
    ASSERT_TRUE(hecho);
    EXPECT_FALSE(f.con_marcas);
    void* p = nullptr;
    ASSERT_EQ(vkMapMemory(e.dispositivo, e.lectura_marcas[f.hueco].memoria, 0, 16, 0, &p), VK_SUCCESS);
    std::uint64_t marcas[2];
    std::memcpy(marcas, p, 16);
    vkUnmapMemory(e.dispositivo, e.lectura_marcas[f.hueco].memoria);
    // Both words are checked, so a copy of just the beginning or just the end would show as well.
    EXPECT_EQ(marcas[0], kMarca);
    EXPECT_EQ(marcas[1], kMarca);
    EXPECT_EQ(escena::leer_errores(e), antes);
    sin_errores_de_validacion();
}

TEST_F(EscenaEnTarjeta, una_entrada_falsa_cuenta_uno_por_fotograma) {
    ASSERT_NE(escena_, nullptr);
    auto& e = *escena_;
    const auto antes = escena::leer_errores(e);
    // One entry of the table is enough. The two values must differ, or the write below would
    // change nothing and no error could be counted.
    const std::uint32_t falso = 0xDEADBEEF, verdadero = escena::tabla_comprobar()[4242];
    ASSERT_NE(falso, verdadero);
    // Entry 4242 sits at byte 16,968, as entries are four bytes wide. vkCmdUpdateBuffer takes its
    // data while recording, so pointing at a local is fine.
    una_vez(e, [&](VkCommandBuffer cmd) { vkCmdUpdateBuffer(cmd, e.tabla.bufer, 4242 * 4, 4, &falso); });
    bench_gpu::EnvioFotograma f;
    // Each frame is waited on before the count is read, so the steps are seen one at a time: antes
    // + 1, then antes + 2. A check that counted once per run, or more than once per frame, would
    // fail here.
    for (std::uint32_t i = 1; i <= 2; ++i) {
        f = escena::dibujar(e, 1.0f, false, 0.0f);
        ASSERT_TRUE(escena::esperar(e, f.envio));
        EXPECT_EQ(escena::leer_errores(e), antes + i);
    }
    // The true value goes back because the table is shared: left false, it would add an error to
    // each frame of the tests that follow.
    una_vez(e, [&](VkCommandBuffer cmd) { vkCmdUpdateBuffer(cmd, e.tabla.bufer, 4242 * 4, 4, &verdadero); });
    f = escena::dibujar(e, 1.0f, false, 0.0f);
    ASSERT_TRUE(escena::esperar(e, f.envio));
    // Never cleared during a run: the count stays where it got to.
    EXPECT_EQ(escena::leer_errores(e), antes + 2);
    sin_errores_de_validacion();
}

// The scene's GLSL hash and height at sample points, against the processor's: the hash bit for
// bit, the height within float rounding, so gems and lights stand on the drawn ground.
TEST_F(EscenaEnTarjeta, hash_y_altura_como_el_procesador) {
    ASSERT_NE(escena_, nullptr);
    auto& e = *escena_;
    const VkDevice d = e.dispositivo;
    auto minfo = estructura<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
    // codeSize is in bytes while pCode points at 32-bit words; sizeof gives the bytes because
    // kSpirvMuestras is an array.
    minfo.codeSize = sizeof(kSpirvMuestras);
    minfo.pCode = kSpirvMuestras;
    VkShaderModule modulo;
    ASSERT_EQ(vkCreateShaderModule(d, &minfo, nullptr, &modulo), VK_SUCCESS);
    VkDescriptorSetLayoutBinding enlace{0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr};
    auto linfo = estructura<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
    linfo.bindingCount = 1;
    linfo.pBindings = &enlace;
    VkDescriptorSetLayout disp;
    ASSERT_EQ(vkCreateDescriptorSetLayout(d, &linfo, nullptr, &disp), VK_SUCCESS);
    auto pl = estructura<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
    pl.setLayoutCount = 1;
    pl.pSetLayouts = &disp;
    VkPipelineLayout disp_tub;
    ASSERT_EQ(vkCreatePipelineLayout(d, &pl, nullptr, &disp_tub), VK_SUCCESS);
    auto cinfo = estructura<VkComputePipelineCreateInfo>(VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO);
    cinfo.stage = estructura<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
    cinfo.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
    cinfo.stage.module = modulo;
    cinfo.stage.pName = "main";
    cinfo.layout = disp_tub;
    VkPipeline tub;
    ASSERT_EQ(vkCreateComputePipelines(d, VK_NULL_HANDLE, 1, &cinfo, nullptr, &tub), VK_SUCCESS);
    const VkDescriptorPoolSize tam{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1};
    auto pinfo = estructura<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    pinfo.maxSets = 1;
    pinfo.poolSizeCount = 1;
    pinfo.pPoolSizes = &tam;
    VkDescriptorPool reserva;
    ASSERT_EQ(vkCreateDescriptorPool(d, &pinfo, nullptr, &reserva), VK_SUCCESS);
    auto ainfo = estructura<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
    ainfo.descriptorPool = reserva;
    ainfo.descriptorSetCount = 1;
    ainfo.pSetLayouts = &disp;
    VkDescriptorSet grupo;
    ASSERT_EQ(vkAllocateDescriptorSets(d, &ainfo, &grupo), VK_SUCCESS);
    // Hashes come first, one word each, then the heights: 69,632 words, or 278,528 bytes.
    constexpr std::size_t kValores = 65'536 + 4'096;
    {
        // The braces around this end the buffer's life before the pipeline objects are destroyed;
        // by then una_vez has waited for the dispatch that used it.
        Temporal salida(e, kValores * 4, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT);
        VkDescriptorBufferInfo bi{salida.bufer, 0, VK_WHOLE_SIZE};
        auto w = estructura<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
        w.dstSet = grupo;
        w.descriptorCount = 1;
        w.descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        w.pBufferInfo = &bi;
        // The set has to point at the buffer before it is bound, since updating it after recording
        // would invalidate the command buffer.
        vkUpdateDescriptorSets(d, 1, &w, 0, nullptr);
        una_vez(e, [&](VkCommandBuffer cmd) {
            vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, tub);
            vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_COMPUTE, disp_tub, 0, 1, &grupo, 0, nullptr);
            // 1024 groups, which cover the 65,536 hashes when the shader's group size is 64. The
            // two must change together.
            vkCmdDispatch(cmd, 65'536 / 64, 1, 1);
            // Makes the shader's writes visible to the host, which waiting for the queue does not
            // do by itself.
            auto b = estructura<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
            b.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT;
            b.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
            vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &b, 0,
                                 nullptr, 0, nullptr);
        });
        const auto bytes = salida.leer(kValores * 4);
        std::vector<std::uint32_t> v(kValores);
        std::memcpy(v.data(), bytes.data(), bytes.size());
        std::size_t distintos = 0;
        // The unsigned product wraps modulo 2^32, as it does in GLSL: g = 2 gives 1,013,904,233 as
        // the hash's input. Differences are counted, so a broken hash yields one failure and not
        // thousands.
        for (std::uint32_t g = 0; g < 65'536; ++g) distintos += v[g] != bench_gpu::hashu(g * 2654435761u + 7u);
        EXPECT_EQ(distintos, 0u);
        for (std::uint32_t g = 0; g < 4'096; ++g) {
            // The samples form a 64 by 64 grid, g % 64 along x and g / 64 along z, 6.875 apart.
            // They run from about -217.46 to 215.67. The shader has to use the same points, or
            // heights of different places would be compared.
            const float x = (static_cast<float>(g % 64) + 0.37f) / 64.0f * 440.0f - 220.0f;
            const float z = (static_cast<float>(g / 64) + 0.37f) / 64.0f * 440.0f - 220.0f;
            float tarjeta;
            // The height travels as raw float bits in an unsigned word, so it is copied bit for
            // bit; a cast would convert the number instead.
            std::memcpy(&tarjeta, &v[65'536 + g], 4);
            const float cpu = bench_gpu::altura(x, z);
            // The tolerance is relative above a height of 1 and absolute below it: 0.002 at a
            // height of 20, 0.0001 at 0.5. Near zero a purely relative one would be too strict.
            EXPECT_NEAR(tarjeta, cpu, 1e-4f * std::max(1.0f, std::abs(cpu))) << x << "," << z;
        }
    }
    // Destroying the pool also frees the descriptor set allocated from it, so grupo needs no call
    // of its own.
    vkDestroyDescriptorPool(d, reserva, nullptr);
    vkDestroyPipeline(d, tub, nullptr);
    vkDestroyPipelineLayout(d, disp_tub, nullptr);
    vkDestroyDescriptorSetLayout(d, disp, nullptr);
    vkDestroyShaderModule(d, modulo, nullptr);
    sin_errores_de_validacion();
}

TEST(EscenaCrear, rechazos) {
    mantener_cargados();
    bench_gpu::Opciones o;
    o.ancho = 64;
    o.alto = 36;
    o.dx12 = true;
    // The software card is allowed here, so the refusal can only be put down to the DX12 request.
    auto dx = escena::crear(o, nullptr, true);
    ASSERT_FALSE(dx);
    EXPECT_EQ(dx.error().mensaje, "sin_dx12");
    // This machine's only card is the software one: refused without the tests' switch, with the
    // reason that tells it from a machine without Vulkan.
    o.dx12 = false;
    auto cpu = escena::crear(o, nullptr, false);
    ASSERT_FALSE(cpu);
    EXPECT_EQ(cpu.error().mensaje, bench_gpu::kSoloSoftware);
}

}  // namespace
