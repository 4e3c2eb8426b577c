// A stream encoder's planned shift searches give every bin the prediction of
// the unplanned rule, on 1 to 8 threads, in both stream forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/context_forms.hpp"
#include "context/context_rules.hpp"
#include "parallel/threads.hpp"
#include "tests/context/projected.hpp"

namespace {

// Compares two overloads of InterStreamPrediction cell by cell, one given a ShiftPlan and one not.
// For each projection but the last, the helper takes its raster and reference, fills the plan
// once, then walks the raster's rows. The test below runs it for each image, thread count and
// form.
template <class Form>
void ExpectPlannedPredictions(const context_testing::Projected& pr, int threads, const std::string& what) {
    // A local object, so the count covers planning and comparing alike.
    const parallel::ScopedThreadCount count(threads);
    const single::ProjectionBuffer buffer = pr.buffer();
    // One plan serves the whole loop: it is refilled for projection i before any bin of i is
    // looked up.
    single::ShiftPlan plan;
    for (int i = 0; i + 1 < pr.N; ++i) {
        const single::Raster r = pr.raster(i);
        const single::ReferenceRaster ref = context::ReferenceOf<Form::decodable>(buffer, i, r.n);
        context::PlanStreamShifts<Form>(plan, buffer, r, ref, pr.N);
        context::CodedRaster<Form::decodable> raster{&buffer, r.start, r.n, r.start};
        for (int e = 0; e < r.rows; ++e) {
            for (int f = 0; f < r.cellsInRow(e); ++f) {
                raster.current = r.index(e, f);
                // A mismatch leaves only this helper; the test goes on with the next form or
                // thread count.
                ASSERT_EQ(context::InterStreamPrediction<Form>(raster, ref, plan, e, f, pr.N),
                          context::InterStreamPrediction<Form>(raster, ref, e, f, pr.N))
                    << what << " threads=" << threads << " projection " << i << " bin (" << e << ", " << f << ")";
            }
        }
    }
}

TEST(StreamPlan, PlannedPredictionsAreTheRuleOnEveryThreadCount) {
    struct Image {
        const char* name;
        std::vector<int> pixels;
        int P, Q, N;
    };
    // Wide, tall, square and single-row shapes; N = 3 compares projections 0 and 1.
    const Image images[] = {
        {"smooth", testing_support::SmoothImage(48, 40), 48, 40, 4},
        {"noise", testing_support::NoiseImage(33, 50, 5), 33, 50, 6},
        {"flat", testing_support::FlatImage(20, 20, 9), 20, 20, 3},
        {"one row", testing_support::NoiseImage(12, 1, 2), 12, 1, 3},
    };
    for (const Image& image : images) {
        // Projected once, then shared read-only by 8 * 2 = 16 runs.
        const context_testing::Projected pr = context_testing::Project(image.pixels, image.P, image.Q, image.N);
        for (int threads = 1; threads <= 8; ++threads) {
            ExpectPlannedPredictions<context::CodecForm>(pr, threads, std::string(image.name) + " ctxcodec");
            ExpectPlannedPredictions<context::RoundsForm>(pr, threads, std::string(image.name) + " ctxrounds");
        }
    }
}

}  // namespace
