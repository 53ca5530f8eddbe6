#pragma once
// The inner loops of the convolution, compiled once per vector width of the processor: the widest
// the machine has is chosen at run time, so that one binary runs everywhere. Every width gives,
// per bin, the bits of the plain loop's multiplications, divisions by 100 and additions in the
// plain loop's order: the 128-bit loops do exactly those operations; the wider ones reach the same
// quotients with fused multiply-adds where that is exact (ConvolutionKernels.cpp says why).
#include <vector>

namespace tess {

struct ConvolutionKernels {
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

// The vector widths this machine can run, widest first.
std::vector<int> ConvolutionVectorWidths();

// The kernels in use: the widest width, or the one named by the environment variable
// TESSALINE_VECTOR_WIDTH (512, 256 or 128) when the machine has it; benchmarks compare widths so.
const ConvolutionKernels& ActiveConvolutionKernels();

// Tests run the convolution at every width: makes `bits` the width in use. False (and nothing
// changed) when the machine does not have it.
bool UseConvolutionVectorWidth(int bits);

}  // namespace tess
