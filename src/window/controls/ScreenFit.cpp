/*
 * Stateless arithmetic that clamps a frame into an area and turns a device pixel ratio into pixel
 * spacing.
 */
#include "window/controls/ScreenFit.hpp"

#include <algorithm>
#include <cmath>

QPoint placeOnScreen(const QRect& frame, const QRect& available) {
    const auto fit = [](int start, int length, int first, int room) {
        // Testing the length first keeps the upper bound of clamp from falling below its lower
        // one.
        return length >= room ? first : std::clamp(start, first, first + room - length);
    };
    return {fit(frame.x(), frame.width(), available.x(), available.width()),
            fit(frame.y(), frame.height(), available.y(), available.height())};
}

int wholeDevicePixelStep(qreal devicePixelRatio) {
    constexpr int largestStep = 4;
    // At 1.25 the products are 1.25, 2.5, 3.75 and 5, so the step is 4.
    for (int step = 1; step <= largestStep; ++step) {
        const qreal devicePixels = step * devicePixelRatio;
        if (qFuzzyCompare(devicePixels, std::round(devicePixels))) {
            return step;
        }
    }
    return 1;
}

int frameStrip(qreal devicePixelRatio) {
    return devicePixelRatio == std::floor(devicePixelRatio) ? 0 : 1;
}
