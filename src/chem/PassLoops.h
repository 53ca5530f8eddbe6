#pragma once
// The inner loops of the atom-by-atom passes (AtomPasses.h), compiled once per vector width of the
// processor, like the product loops (ProductLoops.h) and at the same widths. Every width gives,
// per bin, the bits of the plain loop's multiplications, divisions by 100 and additions in the
// plain loop's order: the 128-bit loops do exactly those operations; the wider ones reach the same
// quotients with fused multiply-adds where that is exact (ConvolutionKernels.cpp says why).

namespace tess::chem {

struct PassLoops {
    int bits;  // 512 (AVX-512), 256 (AVX2 with FMA) or 128 (SSE2, every x86-64; the only one
               // elsewhere)
    // acc[i] = 0.0 + src[i] * x / 100.0: the first contribution to a bin of a zeroed scratch array.
    void (*first)(double* acc, const double* src, long long n, double x);
    // acc[i] += src[i] * x / 100.0.
    void (*add)(double* acc, const double* src, long long n, double x);
    // A whole pass, every slot summed in a register:
    // out[i] = ((0.0 + src[0][i] * x[0] / 100.0) + src[1][i] * x[1] / 100.0) + ... (ns slots).
    void (*pass)(double* out, const double* const* src, const double* x, int ns, long long n);
    // No value of p[0 .. n-1] is an infinity or NaN.
    bool (*finite)(const double* p, long long n);
};

// The loops at `bits` when the machine has that width (ProductVectorWidths()), else at the widest
// it has (for 0 too).
const PassLoops& PassLoopsAt(int bits);

}  // namespace tess::chem
