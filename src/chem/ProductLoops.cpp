#include "chem/ProductLoops.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TESS_X86 1
#endif

namespace tess::chem {

namespace {

// One block of kBlock outputs at a time, its sums held in registers: for each a[i] that reaches
// the block, a[i] times the kBlock values of b under it. The zeros around b let the first and
// last i of a block reach past b's ends.
//
// b is read at every shift, so a load of kLanes values of b at t0 - i would straddle two cache
// lines for all but one i in kLanes, and the processor pays for both lines. kLanes copies of b,
// copy s shifted by s places, give every one of those loads an aligned address: copy s = i mod
// kLanes holds b[t0 - i ..] at a multiple of kLanes. The values of a are taken kChunk at a time
// over all the blocks they reach, so that the part of the copies under them stays in the first
// cache level; a block's sums go on from where the last chunk left them in `out`, so every sum
// adds its terms in the same order as one pass would.
#define TESS_PRODUCT_LOOP(TARGET, V, LANES, ROWS, SET1, LOADU, STOREU, LOADA, MADD)          \
    TARGET void Multiply(double* out, const double* a, long long la, const double* b,        \
                         long long lb, std::vector<double>& scratch) {                       \
        constexpr long long kLanes = LANES, kRows = ROWS, kBlock = kLanes * kRows;           \
        constexpr long long kChunk = 256;                                                    \
        /* The copies start kLead places before b: t0 - i + s >= -(kBlock - kLanes). */      \
        constexpr long long kLead = kBlock - kLanes;                                         \
        static_assert(kBlock <= kProductPad && kLead + kLanes - 1 <= kProductPad);           \
        const long long stride = (lb + 2 * kBlock + kLanes - 1) / kLanes * kLanes;           \
        static_assert(kBlock + 2 * kLanes - 2 <= kProductPad); /* the copies' last read */   \
        scratch.resize(static_cast<size_t>(kLanes * stride + 8));                            \
        double* const copies = AlignedTo64(scratch.data());                                  \
        for (long long s = 0; s < kLanes; ++s)                                               \
            std::memcpy(copies + s * stride, b - kLead - s,                                  \
                        static_cast<size_t>(stride) * sizeof(double));                       \
        const long long lo = la + lb - 1;                                                    \
        for (long long c0 = 0; c0 < la; c0 += kChunk) {                                      \
            const long long c1 = std::min(la, c0 + kChunk);                                  \
            const long long tEnd = std::min(lo, c1 + lb - 1);                                \
            for (long long t0 = c0 / kBlock * kBlock; t0 < tEnd; t0 += kBlock) {             \
                const long long ilo = std::max(c0, t0 - (lb - 1));                           \
                const long long ihi = std::min(c1 - 1, t0 + kBlock - 1);                     \
                V acc[kRows];                                                                \
                for (long long r = 0; r < kRows; ++r) acc[r] = LOADU(out + t0 + r * kLanes); \
                for (long long i = ilo; i <= ihi; ++i) {                                     \
                    const V ai = SET1(a[i]);                                                 \
                    const long long s = i & (kLanes - 1);                                    \
                    const double* const bi = copies + s * stride + (t0 - i + s + kLead);     \
                    for (long long r = 0; r < kRows; ++r)                                    \
                        acc[r] = MADD(ai, LOADA(bi + r * kLanes), acc[r]);                   \
                }                                                                            \
                for (long long r = 0; r < kRows; ++r) STOREU(out + t0 + r * kLanes, acc[r]); \
            }                                                                                \
        }                                                                                    \
    }

double* AlignedTo64(double* p) {
    const auto at = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<double*>((at + 63) & ~static_cast<std::uintptr_t>(63));
}

#ifdef TESS_X86
namespace w512 {
#define TESS_MADD512(x, y, z) _mm512_fmadd_pd(x, y, z)
TESS_PRODUCT_LOOP(__attribute__((target("avx512f"))), __m512d, 8, 6, _mm512_set1_pd,
                  _mm512_loadu_pd, _mm512_storeu_pd, _mm512_load_pd, TESS_MADD512)
}  // namespace w512
namespace w256 {
#define TESS_MADD256(x, y, z) _mm256_fmadd_pd(x, y, z)
TESS_PRODUCT_LOOP(__attribute__((target("avx2,fma"))), __m256d, 4, 8, _mm256_set1_pd,
                  _mm256_loadu_pd, _mm256_storeu_pd, _mm256_load_pd, TESS_MADD256)
}  // namespace w256
namespace w128 {
#define TESS_MADD128(x, y, z) _mm_add_pd(_mm_mul_pd(x, y), z)
TESS_PRODUCT_LOOP(, __m128d, 2, 8, _mm_set1_pd, _mm_loadu_pd, _mm_storeu_pd, _mm_load_pd,
                  TESS_MADD128)
}  // namespace w128
#else
namespace w128 {
struct V2 {
    double v[2];
};
inline V2 Set1(double x) { return {{x, x}}; }
inline V2 Load(const double* p) { return {{p[0], p[1]}}; }
inline void Store(double* p, V2 x) { p[0] = x.v[0], p[1] = x.v[1]; }
inline V2 Madd(V2 x, V2 y, V2 z) { return {{x.v[0] * y.v[0] + z.v[0], x.v[1] * y.v[1] + z.v[1]}}; }
TESS_PRODUCT_LOOP(, V2, 2, 8, Set1, Load, Store, Load, Madd)
}  // namespace w128
#endif

bool Have(int bits) {
#ifdef TESS_X86
    __builtin_cpu_init();
    if (bits == 512) return __builtin_cpu_supports("avx512f");
    if (bits == 256) return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#endif
    return bits == 128;
}

}  // namespace

std::vector<int> ProductVectorWidths() {
    std::vector<int> widths;
    for (int bits : {512, 256, 128})
        if (Have(bits)) widths.push_back(bits);
    return widths;
}

int ProductVectorWidth(int bits) {
    if (bits != 0 && Have(bits)) return bits;
    return ProductVectorWidths().front();
}

void MultiplyDistributions(double* out, const double* a, long long la, const double* b,
                           long long lb, int vectorBits) {
    // The shifted copies of b, kept between products (a pattern multiplies dozens of times).
    thread_local std::vector<double> scratch;
#ifdef TESS_X86
    switch (ProductVectorWidth(vectorBits)) {
        case 512:
            return w512::Multiply(out, a, la, b, lb, scratch);
        case 256:
            return w256::Multiply(out, a, la, b, lb, scratch);
        default:
            break;
    }
#endif
    (void)vectorBits;
    w128::Multiply(out, a, la, b, lb, scratch);
}

#ifdef TESS_X86
FlushSubnormals::FlushSubnormals() : saved_(_mm_getcsr()) {
    // Flush-to-zero (bit 15) and denormals-are-zero (bit 6).
    _mm_setcsr(saved_ | 0x8040u);
}
FlushSubnormals::~FlushSubnormals() { _mm_setcsr(saved_); }
#else
FlushSubnormals::FlushSubnormals() {}
FlushSubnormals::~FlushSubnormals() {}
#endif

}  // namespace tess::chem
