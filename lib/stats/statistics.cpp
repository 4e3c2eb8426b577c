#include "lib/stats/statistics.hpp"

#include <cmath>

int CompareData(const void* a, const void* b) {
    const int x = *static_cast<const int*>(a);
    const int y = *static_cast<const int*>(b);
    return (x > y) - (x < y);
}

// One pass of running means and co-moments (West's update), which stays
// accurate where the textbook sums of squares would cancel.
double CrossCorrelation(const int* x, const int* y, double* slope, int n) {
    *slope = 0.0;
    if (n < 1) return 0.0;
    double sxx = 0.0, syy = 0.0, sxy = 0.0;
    double mean_x = x[1];
    double mean_y = y[1];
    for (int i = 2; i <= n; ++i) {
        const double w = (i - 1.0) / i;
        const double dx = x[i] - mean_x;
        const double dy = y[i] - mean_y;
        sxx += dx * dx * w;
        syy += dy * dy * w;
        sxy += dx * dy * w;
        mean_x += dx / i;
        mean_y += dy / i;
    }
    const double sd_x = std::sqrt(sxx / n);
    const double sd_y = std::sqrt(syy / n);
    const double c = sxy / n;
    // Flat series: no spread to divide by.
    if (std::fabs(sd_x * sd_y) > 0.001) {
        *slope = c / (sd_x * sd_x);
        return c / (sd_x * sd_y);
    }
    return 0.0;
}

namespace {

template <typename T, typename Sum>
void Smooth(T* image, int width, int height) {
    const long w = width;
    for (long r = 1; r < static_cast<long>(height) - 1; ++r) {
        for (long c = 1; c < w - 1; ++c) {
            Sum s = 0;
            for (long dr = -1; dr <= 1; ++dr)
                for (long dc = -1; dc <= 1; ++dc) s += image[(r + dr) * w + c + dc];
            s += image[r * w + c];
            image[r * w + c] = static_cast<T>(s / 10);
        }
    }
}

}  // namespace

// The sum is taken in 64 bits so that extreme pixel values cannot overflow;
// the quotient of ten ints always fits an int again.
void Mean(int* image, int width, int height) { Smooth<int, long>(image, width, height); }

void MeanFloat(float* image, int width, int height) { Smooth<float, float>(image, width, height); }
