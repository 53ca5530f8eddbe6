// Compiled with -ffp-contract=off: a fused multiply-add would round differently from the plain
// loop. The loops use the compiler's generic vectors, so each width is vectorised whatever the
// optimisation level; the lanes do exactly the scalar operations, and so does the scalar tail.
#include "isotopes/ConvolutionKernels.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace tess {

namespace {

// Each expansion makes a namespace with its own First, Add and Finite for vectors of BYTES bytes.
// memcpy loads and stores the lanes, so the arrays need no alignment. With BYTES 32 there are 4
// lanes: n = 11 takes two vector rounds for 0..7 and the scalar tail for 8..10. First overwrites
// acc, and its added zero turns a product of -0.0 into 0.0, as adding to a zeroed bin would.
// Finite finds infinities and NaNs by their exponent bits being all ones, gathers the hits without
// branching and reduces the lanes at the end.
#define TESS_CONVOLUTION_KERNELS(NS, TARGET, BYTES)                            \
    namespace NS {                                                             \
    typedef double V __attribute__((vector_size(BYTES)));                      \
    typedef long long VI __attribute__((vector_size(BYTES)));                  \
    constexpr long long kLanes = (BYTES) / 8;                                  \
    TARGET void First(double* acc, const double* src, long long n, double x) { \
        const V zero = {};                                                     \
        long long i = 0;                                                       \
        for (; i + kLanes <= n; i += kLanes) {                                 \
            V s;                                                               \
            std::memcpy(&s, src + i, BYTES);                                   \
            const V r = zero + s * x / 100.0;                                  \
            std::memcpy(acc + i, &r, BYTES);                                   \
        }                                                                      \
        for (; i < n; ++i) acc[i] = 0.0 + src[i] * x / 100.0;                  \
    }                                                                          \
    TARGET void Add(double* acc, const double* src, long long n, double x) {   \
        long long i = 0;                                                       \
        for (; i + kLanes <= n; i += kLanes) {                                 \
            V s, a;                                                            \
            std::memcpy(&s, src + i, BYTES);                                   \
            std::memcpy(&a, acc + i, BYTES);                                   \
            a += s * x / 100.0;                                                \
            std::memcpy(acc + i, &a, BYTES);                                   \
        }                                                                      \
        for (; i < n; ++i) acc[i] += src[i] * x / 100.0;                       \
    }                                                                          \
    TARGET bool Finite(const double* p, long long n) {                         \
        const VI exponent = {};                                                \
        const VI mask = exponent + 0x7ff0000000000000LL;                       \
        VI bad = {};                                                           \
        long long i = 0;                                                       \
        for (; i + kLanes <= n; i += kLanes) {                                 \
            VI b;                                                              \
            std::memcpy(&b, p + i, BYTES);                                     \
            bad |= (b & mask) == mask;                                         \
        }                                                                      \
        long long any = 0;                                                     \
        for (long long k = 0; k < kLanes; ++k) any |= bad[k];                  \
        for (; i < n; ++i) {                                                   \
            long long b;                                                       \
            std::memcpy(&b, p + i, 8);                                         \
            any |= (b & 0x7ff0000000000000LL) == 0x7ff0000000000000LL;         \
        }                                                                      \
        return any == 0;                                                       \
    }                                                                          \
    }

// The empty TARGET leaves these two-lane loops on the instruction set the whole file is built for,
// so they need no processor check. The wider expansions carry a target attribute for their own
// functions only; running one on a processor without those instructions would stop the program,
// which is why KernelsFor asks first.
TESS_CONVOLUTION_KERNELS(w128, , 16)
#if defined(__x86_64__) && defined(__GNUC__)
#define TESS_HAVE_WIDE_KERNELS 1
TESS_CONVOLUTION_KERNELS(w256, __attribute__((target("avx2"))), 32)
TESS_CONVOLUTION_KERNELS(w512, __attribute__((target("avx512f"))), 64)
#endif

const ConvolutionKernels kKernels128{128, w128::First, w128::Add, w128::Finite};
#ifdef TESS_HAVE_WIDE_KERNELS
const ConvolutionKernels kKernels256{256, w256::First, w256::Add, w256::Finite};
const ConvolutionKernels kKernels512{512, w512::First, w512::Add, w512::Finite};
#endif

// Null means that the width is unknown or cannot run here. Outside x86-64 the two wide tests are
// not compiled, so 512 and 256 give null there too.
const ConvolutionKernels* KernelsFor(int bits) {
#ifdef TESS_HAVE_WIDE_KERNELS
    // Safe to call early, e.g. from a static initialiser, before the library has set it up.
    __builtin_cpu_init();
    // A wide request that the processor cannot meet does not drop to the next width: 512 without
    // avx512f fails the tests below as well and ends at null. Choosing a replacement is left to
    // the caller.
    if (bits == 512 && __builtin_cpu_supports("avx512f")) return &kKernels512;
    if (bits == 256 && __builtin_cpu_supports("avx2")) return &kKernels256;
#endif
    if (bits == 128) return &kKernels128;
    return nullptr;
}

// A setting that cannot be honoured is passed over silently. Text that is no number becomes 0 in
// atoi, KernelsFor(0) is null, and the widest width is taken as if the variable were unset.
const ConvolutionKernels* ChosenAtStart() {
    if (const char* env = std::getenv("TESSALINE_VECTOR_WIDTH")) {
        if (const ConvolutionKernels* k = KernelsFor(std::atoi(env))) return k;
    }
    // front() needs a list that is not empty; the 128-bit entry, which KernelsFor grants without a
    // test, guarantees that.
    return KernelsFor(ConvolutionVectorWidths().front());
}

// Null until a width is first chosen. It points at one of the constant tables above, so nothing is
// owned or freed.
const ConvolutionKernels* g_active = nullptr;

}  // namespace

std::vector<int> ConvolutionVectorWidths() {
    std::vector<int> widths;
    // The descending order matters: ChosenAtStart takes the first entry as the widest.
    for (int bits : {512, 256, 128})
        if (KernelsFor(bits)) widths.push_back(bits);
    return widths;
}

// The environment variable is read on the first call only, and not at all if
// UseConvolutionVectorWidth has chosen a width before. A reference obtained earlier stays valid
// after a switch but still names the old width.
const ConvolutionKernels& ActiveConvolutionKernels() {
    if (!g_active) g_active = ChosenAtStart();
    return *g_active;
}

bool UseConvolutionVectorWidth(int bits) {
    // Looked up before g_active is touched, so a refused width leaves the current choice in place.
    const ConvolutionKernels* k = KernelsFor(bits);
    if (!k) return false;
    g_active = k;
    return true;
}

}  // namespace tess
