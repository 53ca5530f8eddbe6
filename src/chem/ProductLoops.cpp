#include "chem/ProductLoops.h"

#include <algorithm>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TESS_X86 1
#endif

namespace tess::chem {

namespace {

// One block of kBlock outputs at a time, its sums held in registers: for each a[i] that reaches
// the block, a[i] times the kBlock values of b under it. The zeros around b let the first and
// last i of a block reach past b's ends.
#define TESS_PRODUCT_LOOP(TARGET, V, LANES, ROWS, SET1, ZERO, LOAD, STORE, MADD)        \
    TARGET void Multiply(double* out, const double* a, long long la, const double* b,   \
                         long long lb) {                                                \
        constexpr long long kLanes = LANES, kRows = ROWS, kBlock = kLanes * kRows;      \
        static_assert(kBlock <= kProductPad);                                           \
        const long long lo = la + lb - 1;                                               \
        for (long long t0 = 0; t0 < lo; t0 += kBlock) {                                 \
            const long long ilo = std::max(0LL, t0 - (lb - 1));                         \
            const long long ihi = std::min(la - 1, t0 + kBlock - 1);                    \
            V acc[kRows];                                                               \
            for (long long r = 0; r < kRows; ++r) acc[r] = ZERO;                        \
            for (long long i = ilo; i <= ihi; ++i) {                                    \
                const V ai = SET1(a[i]);                                                \
                const double* const bi = b + (t0 - i);                                  \
                for (long long r = 0; r < kRows; ++r)                                   \
                    acc[r] = MADD(ai, LOAD(bi + r * kLanes), acc[r]);                   \
            }                                                                           \
            for (long long r = 0; r < kRows; ++r) STORE(out + t0 + r * kLanes, acc[r]); \
        }                                                                               \
    }

#ifdef TESS_X86
namespace w512 {
#define TESS_MADD512(x, y, z) _mm512_fmadd_pd(x, y, z)
TESS_PRODUCT_LOOP(__attribute__((target("avx512f"))), __m512d, 8, 6, _mm512_set1_pd,
                  _mm512_setzero_pd(), _mm512_loadu_pd, _mm512_storeu_pd, TESS_MADD512)
}  // namespace w512
namespace w256 {
#define TESS_MADD256(x, y, z) _mm256_fmadd_pd(x, y, z)
TESS_PRODUCT_LOOP(__attribute__((target("avx2,fma"))), __m256d, 4, 8, _mm256_set1_pd,
                  _mm256_setzero_pd(), _mm256_loadu_pd, _mm256_storeu_pd, TESS_MADD256)
}  // namespace w256
namespace w128 {
#define TESS_MADD128(x, y, z) _mm_add_pd(_mm_mul_pd(x, y), z)
TESS_PRODUCT_LOOP(, __m128d, 2, 8, _mm_set1_pd, _mm_setzero_pd(), _mm_loadu_pd, _mm_storeu_pd,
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
TESS_PRODUCT_LOOP(, V2, 2, 8, Set1, (V2{{0, 0}}), Load, Store, Madd)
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
#ifdef TESS_X86
    switch (ProductVectorWidth(vectorBits)) {
        case 512:
            return w512::Multiply(out, a, la, b, lb);
        case 256:
            return w256::Multiply(out, a, la, b, lb);
        default:
            break;
    }
#endif
    (void)vectorBits;
    w128::Multiply(out, a, la, b, lb);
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
