#pragma once
// The product of two distributions on the unit-mass grid (their discrete convolution), in loops
// compiled once per vector width of the processor. The widths round differently (the wider ones
// fuse each multiply-add), so a caller that wants the same result everywhere asks for one width;
// 0 asks for the widest the machine has.
#include <vector>

namespace tess::chem {

// out[t] = sum over i of a[i] * b[t - i], for t = 0 .. la + lb - 2.
// `b` must be readable from b - kProductPad to b + lb + kProductPad - 1, with zeros outside
// 0 .. lb - 1; `out` must have room for la + lb - 1 + kProductPad values, all 0 (the loop adds
// to them, in whole blocks). la and lb are at least 1.
inline constexpr long long kProductPad = 64;
void MultiplyDistributions(double* out, const double* a, long long la, const double* b,
                           long long lb, int vectorBits);

// The widths this machine runs, widest first (512, 256, 128; 128 is every x86-64's baseline and
// the only one elsewhere).
std::vector<int> ProductVectorWidths();

// `bits` when the machine has it, else the widest it has (for 0 too).
int ProductVectorWidth(int bits);

// While one lives, results that would be subnormal are 0 and subnormal inputs count as 0 (on
// x86-64; elsewhere it changes nothing). Some processors take a hundred cycles over each
// subnormal result; the distributions are scaled so that nothing that matters comes near them.
class FlushSubnormals {
  public:
    FlushSubnormals();
    ~FlushSubnormals();
    FlushSubnormals(const FlushSubnormals&) = delete;
    FlushSubnormals& operator=(const FlushSubnormals&) = delete;

  private:
    unsigned saved_ = 0;
};

}  // namespace tess::chem
