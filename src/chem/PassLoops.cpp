// Compiled with -ffp-contract=off: a multiply-add fused where the plain loop rounds twice would
// round differently; the fused multiply-adds below are written out, where they are exact.
#include "chem/PassLoops.h"

#include <bit>
#include <cstring>

#include "chem/ProductLoops.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace tess::chem {

namespace {

#define TESS_FINITE_LOOP(NS, TARGET, BYTES)                            \
    namespace NS {                                                     \
    typedef long long VI __attribute__((vector_size(BYTES)));          \
    TARGET bool Finite(const double* p, long long n) {                 \
        constexpr long long kLanes = (BYTES) / 8;                      \
        const VI exponent = {};                                        \
        const VI mask = exponent + 0x7ff0000000000000LL;               \
        VI bad = {};                                                   \
        long long i = 0;                                               \
        for (; i + kLanes <= n; i += kLanes) {                         \
            VI b;                                                      \
            std::memcpy(&b, p + i, BYTES);                             \
            bad |= (b & mask) == mask;                                 \
        }                                                              \
        long long any = 0;                                             \
        for (long long k = 0; k < kLanes; ++k) any |= bad[k];          \
        for (; i < n; ++i) {                                           \
            long long b;                                               \
            std::memcpy(&b, p + i, 8);                                 \
            any |= (b & 0x7ff0000000000000LL) == 0x7ff0000000000000LL; \
        }                                                              \
        return any == 0;                                               \
    }                                                                  \
    }

// The baseline: the compiler's generic vectors, dividing as the plain loop does. The lanes do
// exactly the scalar operations, and so does the scalar tail.
namespace w128 {
typedef double V __attribute__((vector_size(16)));
constexpr long long kLanes = 2;
V Load(const double* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void Store(double* p, V v) { std::memcpy(p, &v, sizeof v); }
void First(double* acc, const double* src, long long n, double x) {
    const V zero = {};
    long long i = 0;
    for (; i + kLanes <= n; i += kLanes) Store(acc + i, zero + Load(src + i) * x / 100.0);
    for (; i < n; ++i) acc[i] = 0.0 + src[i] * x / 100.0;
}
void Add(double* acc, const double* src, long long n, double x) {
    long long i = 0;
    for (; i + kLanes <= n; i += kLanes) Store(acc + i, Load(acc + i) + Load(src + i) * x / 100.0);
    for (; i < n; ++i) acc[i] += src[i] * x / 100.0;
}
void Pass(double* out, const double* const* src, const double* x, int ns, long long n) {
    long long i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        V acc = {};
        for (int k = 0; k < ns; ++k) acc += Load(src[k] + i) * x[k] / 100.0;
        Store(out + i, acc);
    }
    for (; i < n; ++i) {
        double acc = 0.0;
        for (int k = 0; k < ns; ++k) acc += src[k][i] * x[k] / 100.0;
        out[i] = acc;
    }
}
}  // namespace w128

TESS_FINITE_LOOP(w128, , 16)
#if defined(__x86_64__) && defined(__GNUC__)
#define TESS_HAVE_WIDE_KERNELS 1
TESS_FINITE_LOOP(w256, __attribute__((target("avx2"))), 32)
TESS_FINITE_LOOP(w512, __attribute__((target("avx512f"))), 64)

// The wide loops divide by 100 without the divider where they can, to the same bits.
//
// A vector division takes several times as long as a multiplication, and it was a third of a
// protein's passes. Where y = RN(s x) lies in [2^-960, 2^1000], the quotient is q0 = y r with
// r = RN(1/100), corrected once by the exact residual e = y - 100 q0: q = RN(q0 + e r), two
// fused multiply-adds. That is RN(y / 100):
// - q0 is within an ulp of y / 100, so e is exact (a fused multiply-add rounds only its sum, and
//   the sum is representable);
// - q0 + e r differs from y / 100 = q0 + e / 100 by e (r - 1/100), less than 2^-52 ulp;
// - y / 100 is never a midpoint m between two doubles, nor that close to one: y - 100 m is a
//   non-zero multiple of 2 ulp(y / 100) (y is a multiple of 64 ulp(y / 100) and 100 m of 50 ulp,
//   and y = 100 m would need more than 53 bits), so y / 100 is at least ulp / 50 away from m.
// The bounds keep every intermediate normal (e is at least 2^-1017 when not 0) and finite. A
// vector with any y outside them (a subnormal tail, 0, a huge, negative, infinite or NaN value)
// is divided as in the plain loop.
constexpr double kHundred = 100.0;
constexpr double kHundredth = 0.01;  // RN(1/100)
constexpr long long kBitsQuotientLow = std::bit_cast<long long>(0x1p-960);
constexpr long long kBitsQuotientHigh = std::bit_cast<long long>(0x1p1000);

// The last n < lanes bins of a loop go as one vector with the lanes past the end masked off
// (masked lanes neither read nor write memory, and hold 0): a pattern's tail is subnormal there,
// and on some processors every operation on a subnormal costs many cycles, once per vector.
using PassLoop = void (*)(double* out, const double* const* src, const double* x, int ns,
                          long long n);

// The helpers of the loops are inlined: a call per vector costs more than the vector's work.
#define TESS_INLINE inline __attribute__((always_inline))

namespace w512 {
#define TESS_TARGET __attribute__((target("avx512f")))
typedef __m512d V;
constexpr long long kLanes = 8;
typedef __mmask8 Lanes;
constexpr Lanes kAll = 0xff;

TESS_TARGET TESS_INLINE V Set(double v) { return _mm512_set1_pd(v); }
// RN(y / 100) in every live lane.
TESS_TARGET TESS_INLINE V Hundredth(V y, Lanes live) {
    // 2^-960 <= y <= 2^1000 as unsigned integers: non-negative doubles order as their bit
    // patterns, and negative ones, NaN and infinities fall outside.
    const __m512i low = _mm512_set1_epi64(kBitsQuotientLow);
    const Lanes fits =
        _mm512_cmple_epu64_mask(_mm512_sub_epi64(_mm512_castpd_si512(y), low),
                                _mm512_set1_epi64(kBitsQuotientHigh - kBitsQuotientLow));
    if ((fits | static_cast<Lanes>(~live)) != kAll) return _mm512_div_pd(y, Set(kHundred));
    const V q0 = _mm512_mul_pd(y, Set(kHundredth));
    return _mm512_fmadd_pd(_mm512_fnmadd_pd(q0, Set(kHundred), y), Set(kHundredth), q0);
}
TESS_TARGET void First(double* acc, const double* src, long long n, double x) {
    const V xs = Set(x), zero = _mm512_setzero_pd();
    long long i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const V y = _mm512_mul_pd(_mm512_loadu_pd(src + i), xs);
        _mm512_storeu_pd(acc + i, _mm512_add_pd(zero, Hundredth(y, kAll)));
    }
    if (i < n) {
        const Lanes live = static_cast<Lanes>((1u << (n - i)) - 1);
        const V y = _mm512_mul_pd(_mm512_maskz_loadu_pd(live, src + i), xs);
        _mm512_mask_storeu_pd(acc + i, live, _mm512_add_pd(zero, Hundredth(y, live)));
    }
}
TESS_TARGET void Add(double* acc, const double* src, long long n, double x) {
    const V xs = Set(x);
    long long i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const V y = _mm512_mul_pd(_mm512_loadu_pd(src + i), xs);
        _mm512_storeu_pd(acc + i, _mm512_add_pd(_mm512_loadu_pd(acc + i), Hundredth(y, kAll)));
    }
    if (i < n) {
        const Lanes live = static_cast<Lanes>((1u << (n - i)) - 1);
        const V y = _mm512_mul_pd(_mm512_maskz_loadu_pd(live, src + i), xs);
        _mm512_mask_storeu_pd(
            acc + i, live, _mm512_add_pd(_mm512_maskz_loadu_pd(live, acc + i), Hundredth(y, live)));
    }
}
// Every slot's contribution to each bin of a pass, summed in slot order in a register:
// out[i] = ((0 + src[0][i] x[0] / 100) + src[1][i] x[1] / 100) + ...
template <int kSlots>
TESS_TARGET TESS_INLINE V PassSum(const double* const* src, const double* x, int ns, long long i,
                                  Lanes live) {
    const int slots = kSlots > 0 ? kSlots : ns;
    V acc = _mm512_setzero_pd();
    for (int k = 0; k < slots; ++k) {
        const V y = _mm512_mul_pd(_mm512_maskz_loadu_pd(live, src[k] + i), Set(x[k]));
        acc = _mm512_add_pd(acc, Hundredth(y, live));
    }
    return acc;
}
template <int kSlots>
TESS_TARGET void PassOf(double* out, const double* const* src, const double* x, int ns,
                        long long n) {
    long long i = 0;
    for (; i + kLanes <= n; i += kLanes)
        _mm512_storeu_pd(out + i, PassSum<kSlots>(src, x, ns, i, kAll));
    if (i < n) {
        const Lanes live = static_cast<Lanes>((1u << (n - i)) - 1);
        _mm512_mask_storeu_pd(out + i, live, PassSum<kSlots>(src, x, ns, i, live));
    }
}
// Elements with 1 to 4 slots, nearly all of them, get loops of their own; the others share one.
TESS_TARGET void Pass(double* out, const double* const* src, const double* x, int ns, long long n) {
    static constexpr PassLoop kLoops[] = {PassOf<0>, PassOf<1>, PassOf<2>, PassOf<3>, PassOf<4>};
    kLoops[ns <= 4 ? ns : 0](out, src, x, ns, n);
}
#undef TESS_TARGET
}  // namespace w512

namespace w256 {
#define TESS_TARGET __attribute__((target("avx2,fma")))
typedef __m256d V;
typedef __m256i VI;
constexpr long long kLanes = 4;

TESS_TARGET TESS_INLINE V Set(double v) { return _mm256_set1_pd(v); }
// RN(y / 100) in every lane whose bit in `live` is set; the other lanes hold 0.
TESS_TARGET TESS_INLINE V Hundredth(V y, VI live) {
    // 2^-960 <= y <= 2^1000, compared as signed integers: negative doubles are negative there.
    const VI b = _mm256_castpd_si256(y);
    const VI fits =
        _mm256_and_si256(_mm256_cmpgt_epi64(b, _mm256_set1_epi64x(kBitsQuotientLow - 1)),
                         _mm256_cmpgt_epi64(_mm256_set1_epi64x(kBitsQuotientHigh + 1), b));
    if (!_mm256_testc_si256(fits, live)) return _mm256_div_pd(y, Set(kHundred));
    const V q0 = _mm256_mul_pd(y, Set(kHundredth));
    return _mm256_fmadd_pd(_mm256_fnmadd_pd(q0, Set(kHundred), y), Set(kHundredth), q0);
}
TESS_TARGET TESS_INLINE VI LiveLanes(long long n) {
    return _mm256_cmpgt_epi64(_mm256_set1_epi64x(n), _mm256_setr_epi64x(0, 1, 2, 3));
}
TESS_TARGET void First(double* acc, const double* src, long long n, double x) {
    const V xs = Set(x), zero = _mm256_setzero_pd();
    const VI all = _mm256_set1_epi64x(-1);
    long long i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const V y = _mm256_mul_pd(_mm256_loadu_pd(src + i), xs);
        _mm256_storeu_pd(acc + i, _mm256_add_pd(zero, Hundredth(y, all)));
    }
    if (i < n) {
        const VI live = LiveLanes(n - i);
        const V y = _mm256_mul_pd(_mm256_maskload_pd(src + i, live), xs);
        _mm256_maskstore_pd(acc + i, live, _mm256_add_pd(zero, Hundredth(y, live)));
    }
}
TESS_TARGET void Add(double* acc, const double* src, long long n, double x) {
    const V xs = Set(x);
    const VI all = _mm256_set1_epi64x(-1);
    long long i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const V y = _mm256_mul_pd(_mm256_loadu_pd(src + i), xs);
        _mm256_storeu_pd(acc + i, _mm256_add_pd(_mm256_loadu_pd(acc + i), Hundredth(y, all)));
    }
    if (i < n) {
        const VI live = LiveLanes(n - i);
        const V y = _mm256_mul_pd(_mm256_maskload_pd(src + i, live), xs);
        _mm256_maskstore_pd(acc + i, live,
                            _mm256_add_pd(_mm256_maskload_pd(acc + i, live), Hundredth(y, live)));
    }
}
template <int kSlots>
TESS_TARGET TESS_INLINE V PassSum(const double* const* src, const double* x, int ns, long long i,
                                  VI live) {
    const int slots = kSlots > 0 ? kSlots : ns;
    V acc = _mm256_setzero_pd();
    for (int k = 0; k < slots; ++k) {
        const V y = _mm256_mul_pd(_mm256_maskload_pd(src[k] + i, live), Set(x[k]));
        acc = _mm256_add_pd(acc, Hundredth(y, live));
    }
    return acc;
}
template <int kSlots>
TESS_TARGET TESS_INLINE V PassSumAll(const double* const* src, const double* x, int ns,
                                     long long i) {
    const int slots = kSlots > 0 ? kSlots : ns;
    const VI all = _mm256_set1_epi64x(-1);
    V acc = _mm256_setzero_pd();
    for (int k = 0; k < slots; ++k) {
        const V y = _mm256_mul_pd(_mm256_loadu_pd(src[k] + i), Set(x[k]));
        acc = _mm256_add_pd(acc, Hundredth(y, all));
    }
    return acc;
}
template <int kSlots>
TESS_TARGET void PassOf(double* out, const double* const* src, const double* x, int ns,
                        long long n) {
    long long i = 0;
    for (; i + kLanes <= n; i += kLanes)
        _mm256_storeu_pd(out + i, PassSumAll<kSlots>(src, x, ns, i));
    if (i < n) {
        const VI live = LiveLanes(n - i);
        _mm256_maskstore_pd(out + i, live, PassSum<kSlots>(src, x, ns, i, live));
    }
}
// Elements with 1 to 4 slots, nearly all of them, get loops of their own; the others share one.
TESS_TARGET void Pass(double* out, const double* const* src, const double* x, int ns, long long n) {
    static constexpr PassLoop kLoops[] = {PassOf<0>, PassOf<1>, PassOf<2>, PassOf<3>, PassOf<4>};
    kLoops[ns <= 4 ? ns : 0](out, src, x, ns, n);
}
#undef TESS_TARGET
}  // namespace w256
#endif

const PassLoops kLoops128{128, w128::First, w128::Add, w128::Pass, w128::Finite};
#ifdef TESS_HAVE_WIDE_KERNELS
const PassLoops kLoops256{256, w256::First, w256::Add, w256::Pass, w256::Finite};
const PassLoops kLoops512{512, w512::First, w512::Add, w512::Pass, w512::Finite};
#endif

}  // namespace

const PassLoops& PassLoopsAt(int bits) {
    switch (ProductVectorWidth(bits)) {
#ifdef TESS_HAVE_WIDE_KERNELS
        case 512:
            return kLoops512;
        case 256:
            return kLoops256;
#endif
        default:
            return kLoops128;
    }
}

}  // namespace tess::chem
