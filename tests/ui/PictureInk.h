#pragma once
// Counting what a drawn picture shows in a box, for the binding tests.
#include <QImage>
#include <QRect>
#include <cstdlib>

namespace tess::testing {

// Text is smoothed, so its pixels are counted by their main colour.
inline int countInk(const QImage& img, QRect box, QRgb colour) {
    int n = 0;
    box = box.intersected(img.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            auto near = [](int a, int b) { return std::abs(a - b) < 100; };
            n += near(qRed(p), qRed(colour)) && near(qGreen(p), qGreen(colour)) &&
                 near(qBlue(p), qBlue(colour));
        }
    return n;
}

}  // namespace tess::testing
