#pragma once
// Eigenvalues (and, when asked, eigenvectors) of a small symmetric matrix: the normal matrices of
// a fit with a handful of lines. Example: {{2, 1}, {1, 2}} gives 1 and 3 (in the order the
// rotations leave them), with eigenvectors (1, -1)/sqrt 2 and (1, 1)/sqrt 2 as columns.
#include <vector>

namespace tess::chem {

using SymmetricMatrix = std::vector<std::vector<long double>>;

// Jacobi rotations until the sum of the squared off-diagonal elements is below `offLimit`
// (at most 100 sweeps). `vectors`, when given, receives the eigenvectors as its columns; they
// never change the eigenvalues' arithmetic, so both callers get the same values either way.
std::vector<long double> SymmetricEigen(SymmetricMatrix a, long double offLimit,
                                        SymmetricMatrix* vectors = nullptr);

}  // namespace tess::chem
