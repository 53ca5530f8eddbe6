/*
 * Diagonalises a by plane rotations, each zeroing one off-diagonal pair and partly refilling
 * others, hence the repeated sweeps. The same rotations, accumulated from the identity, give the
 * eigenvectors, so column i belongs to the value returned at i.
 */
#include "chem/SymmetricEigen.h"

#include <cmath>

namespace tess::chem {

std::vector<long double> SymmetricEigen(SymmetricMatrix a, long double offLimit,
                                        SymmetricMatrix* vectors) {
    const size_t n = a.size();
    if (vectors) {
        vectors->assign(n, std::vector<long double>(n, 0));
        for (size_t i = 0; i < n; ++i) (*vectors)[i][i] = 1;
    }
    for (int sweep = 0; sweep < 100; ++sweep) {
        long double off = 0;
        for (size_t i = 0; i < n; ++i)
            for (size_t j = i + 1; j < n; ++j) off += a[i][j] * a[i][j];
        // Each symmetric pair counts once in off; with a limit of 0 this never breaks and all 100
        // sweeps run.
        if (off < offLimit) break;
        for (size_t p = 0; p < n; ++p)
            for (size_t q = p + 1; q < n; ++q) {
                // Besides saving work, this keeps the division for theta from dividing by zero.
                if (a[p][q] == 0) continue;
                const long double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                // The smaller root of t^2 + 2 theta t - 1 = 0 keeps the angle within 45 degrees.
                // For {{2, 1}, {1, 2}} theta is 0, t is 1, and the diagonal becomes 1 and 3.
                const long double t =
                    (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const long double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (size_t k = 0; k < n; ++k) {
                    const long double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                // The rows must start from the columns just rotated: only both together keep a
                // symmetric and its eigenvalues unchanged.
                for (size_t k = 0; k < n; ++k) {
                    const long double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                if (!vectors) continue;
                for (size_t k = 0; k < n; ++k) {
                    const long double vkp = (*vectors)[k][p], vkq = (*vectors)[k][q];
                    (*vectors)[k][p] = c * vkp - s * vkq;
                    (*vectors)[k][q] = s * vkp + c * vkq;
                }
            }
    }
    std::vector<long double> ev;
    for (size_t i = 0; i < n; ++i) ev.push_back(a[i][i]);
    return ev;
}

}  // namespace tess::chem
