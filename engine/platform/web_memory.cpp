// The WebAssembly build's memcpy and memcmp, in place of the C library's, which the renderer leans
// on: its memcpy hands every copy past 512 bytes to JavaScript (a row of an opaque picture is
// one), and its memcmp compares a byte at a time (a play with every frame checked compares whole
// frames). This file alone is compiled with bulk memory, so a copy is one memory.copy.
#include <wasm_simd128.h>

#include <cstddef>

extern "C" void* memcpy(void* __restrict to, const void* __restrict from, std::size_t n) {
    return __builtin_memcpy(to, from, n);
}

extern "C" int memcmp(const void* a, const void* b, std::size_t n) {
    auto* p = static_cast<const unsigned char*>(a);
    auto* q = static_cast<const unsigned char*>(b);
    for (; n >= 64; n -= 64, p += 64, q += 64) {
        v128_t d = wasm_v128_xor(wasm_v128_load(p), wasm_v128_load(q));
        d = wasm_v128_or(d, wasm_v128_xor(wasm_v128_load(p + 16), wasm_v128_load(q + 16)));
        d = wasm_v128_or(d, wasm_v128_xor(wasm_v128_load(p + 32), wasm_v128_load(q + 32)));
        d = wasm_v128_or(d, wasm_v128_xor(wasm_v128_load(p + 48), wasm_v128_load(q + 48)));
        if (wasm_v128_any_true(d)) break;
    }
    for (; n > 0; --n, ++p, ++q)
        if (*p != *q) return *p - *q;
    return 0;
}
