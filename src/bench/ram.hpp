#pragma once
// Main-memory bandwidth (read, write, copy) and dependent-load latency.
#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

#include "bench/comun.hpp"
#include "plataforma/paginas.hpp"

namespace bench::ram {

enum class Modo : std::uint8_t { leer = 0, escribir = 1, copiar = 2 };

// MiB times 131072 words, each 1 (0 MiB counts as 1).
std::vector<std::uint64_t> reservar_bufer(std::size_t mib);

// The shares the worker threads get: each the words over the threads, down to a multiple of 8
// but at least 8, handed out in order while words remain.
std::vector<std::span<std::uint64_t>> repartir(std::span<std::uint64_t> region, std::size_t hilos);

// Bytes one pass moves over a share: read and write the whole share, copy the half it copies.
std::uint64_t bytes_por_pasada(Modo modo, std::size_t palabras);

std::uint64_t sumar_bufer(std::span<const std::uint64_t> region);
void llenar_bufer(std::span<std::uint64_t> region, std::uint64_t valor);

// Aggregate bandwidth in GB/s (10^9 bytes per second).
double medir(std::span<std::uint64_t> region, Modo modo, std::size_t hilos, double segundos, const Accion& accion,
             const std::atomic<bool>& cancelado);

// One 64-byte line per node, linked in one random cycle through every line.
std::vector<std::uint64_t> cadena_aleatoria(std::size_t bytes);

// The same walk on large pages where the system gives them, with the page size it got.
struct Cadena {
    plataforma::paginas::Region region;
    std::uint32_t pagina_kib = 4;
    std::span<const std::uint64_t> palabras() const { return region.palabras(); }
};
Cadena cadena_en_paginas(std::size_t bytes);
// Mean time of one dependent load along the chain, in nanoseconds.
double cronometrar(std::span<const std::uint64_t> cadena, double segundos, const std::atomic<bool>& parar);

// Thread bodies that keep memory busy or measure latency beside other threads.
void leer_en_bucle(const std::atomic<bool>& parar, const std::atomic<bool>& parar_tambien,
                   std::span<const std::uint64_t> region);
double latencia_tras_pausa(std::span<const std::uint64_t> cadena, double segundos, const std::atomic<bool>& parar);

}  // namespace bench::ram
