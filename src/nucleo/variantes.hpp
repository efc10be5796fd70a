#pragma once
// A hot loop marked KESTRUN_VARIANTES is also built for AVX2 and AVX-512, and the program takes
// the best one its processor has when it starts: the shipped program stays runnable on any x86-64
// processor without giving up the wide vectors where they exist. A loop that must give the same
// bits on every level takes care of that itself (no contraction of multiply and add here).
// Not in GCC's address-sanitized builds: the loader picks a variant before the sanitizer's runtime
// is ready, and the tests would then run a build unlike the one they check.
#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define KESTRUN_VARIANTES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define KESTRUN_VARIANTES
#endif
