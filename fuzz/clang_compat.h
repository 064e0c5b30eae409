// Force-included by fuzz/run when it builds the engine and the module with
// clang: GCC's __builtin_shuffle (used by the small-order kernels' vector
// helpers) has no clang spelling with the same arguments, so it is provided
// here as a plain element-by-element shuffle with GCC's semantics.
#ifndef KESTRIVOX_FUZZ_CLANG_COMPAT_H
#define KESTRIVOX_FUZZ_CLANG_COMPAT_H

#if defined(__clang__) && defined(__cplusplus)
namespace kestrivox_fuzz_compat {

// One vector: element i is v[mask[i] mod n]. Two vectors: element i is
// (a then b)[mask[i] mod 2n]. The 32-byte forms carry the AVX target of
// their callers, so that the vectors stay in registers of the same ABI.
#define KESTRIVOX_FUZZ_SHUFFLES(REQUIREMENT, ...)                                   \
    template <typename V, typename M>                                               \
        requires(REQUIREMENT)                                                       \
    [[__VA_ARGS__ gnu::always_inline]] inline V Shuffle(V v, M mask) {              \
        constexpr int n = static_cast<int>(sizeof(V) / sizeof(v[0]));               \
        V r = v;                                                                    \
        for (int i = 0; i < n; ++i) r[i] = v[static_cast<int>(mask[i]) & (n - 1)]; \
        return r;                                                                   \
    }                                                                               \
    template <typename V, typename M>                                               \
        requires(REQUIREMENT)                                                       \
    [[__VA_ARGS__ gnu::always_inline]] inline V Shuffle(V a, V b, M mask) {         \
        constexpr int n = static_cast<int>(sizeof(V) / sizeof(a[0]));               \
        V r = a;                                                                    \
        for (int i = 0; i < n; ++i) {                                               \
            const int k = static_cast<int>(mask[i]) & (2 * n - 1);                  \
            r[i] = k < n ? a[k] : b[k - n];                                         \
        }                                                                           \
        return r;                                                                   \
    }

KESTRIVOX_FUZZ_SHUFFLES(sizeof(V) <= 16)
KESTRIVOX_FUZZ_SHUFFLES(sizeof(V) == 32, gnu::target("avx"),)
#undef KESTRIVOX_FUZZ_SHUFFLES

}  // namespace kestrivox_fuzz_compat

#define __builtin_shuffle(...) ::kestrivox_fuzz_compat::Shuffle(__VA_ARGS__)
#endif

#endif  // KESTRIVOX_FUZZ_CLANG_COMPAT_H
