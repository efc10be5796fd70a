#pragma once
// For tests that read a stack trace: a function that stays a frame of its own under its own
// exported name at any level of optimisation. Not inlined, cloned or specialised (a clone would
// carry a name of its own), and, with g++, not split into a hot and a cold part: the cold part,
// where a throw lands, is a local symbol that a trace cannot name.
#if defined(__GNUC__) && !defined(__clang__)
#define APOYO_MARCO_PROPIO __attribute__((noipa, optimize("no-reorder-blocks-and-partition")))
#else
#define APOYO_MARCO_PROPIO __attribute__((noinline))
#endif
