// The encoders' shift searches run on 1 to 8 threads before each projection
// is coded: each planned match is the one searched in order while the cells
// before it are overwritten, and every inter coder gives the same cells
// whatever the thread count (the textbook tests pin those cells to the rules
// read in order).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/context_coder.hpp"
#include "lib/image/pgm_file.hpp"
#include "parallel/threads.hpp"
#include "report/outputs.hpp"
#include "single/calic_predictors.hpp"
#include "single/dpcm3_predictors.hpp"
#include "single/gap_predictors.hpp"
#include "single/loco_predictors.hpp"
#include "single/raster.hpp"
#include "single/std_predictors.hpp"
#include "tests/single/predictor_cases.hpp"

namespace {

using Predictor = void (*)(int*, const ProjParam*, int, int, long);

struct InterCoder {
    const char* name;
    Predictor predict;
    single::DirectionSet directions;
};

void Ctxcode(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    ctxcode::inter_CONTEXT_prediction(projections, params, N, rows, maxBins, Outputs::Silent());
}

void Ctxrounds2(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    std::vector<int> extra;
    ctxrounds2::inter_CONTEXT_prediction(projections, params, N, rows, maxBins, extra, Outputs::Silent());
}

const InterCoder kInterCoders[] = {
    {"gapcode", inter_GAP_prediction, single::DirectionSet::Consecutive},
    {"caliccode", inter_CALIC_prediction, single::DirectionSet::Paired},
    {"dpcm3code", inter_DPCM3_prediction, single::DirectionSet::Consecutive},
    {"lococode", lococode::inter_LOCO_prediction, single::DirectionSet::Consecutive},
    {"lococode2", lococode2::inter_LOCO_prediction, single::DirectionSet::Consecutive},
    {"stdcode", inter_STD_prediction, single::DirectionSet::Consecutive},
    {"ctxcode", Ctxcode, single::DirectionSet::Consecutive},
    {"ctxrounds2", Ctxrounds2, single::DirectionSet::Consecutive},
};

// The camera image's top left corner: real texture, many rows per raster.
std::vector<int> CameraCorner(int size) {
    std::vector<int> camera(512 * 512);
    ReadPGM(MOJETTE_SOURCE_DIR "/data/camera.pgm", camera.data(), static_cast<long>(camera.size()));
    std::vector<int> corner(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) corner[static_cast<std::size_t>(y) * size + x] = camera[y * 512 + x];
    return corner;
}

std::vector<int> CodedCells(const InterCoder& coder, const textbook_rasters::Projected& projected, int rows,
                            int threads) {
    const parallel::ScopedThreadCount count(threads);
    textbook_rasters::Projected pr = projected;
    coder.predict(pr.cells.data(), pr.params.data(), pr.N, rows, pr.maxBins);
    return pr.cells;
}

// Codes the rasters of `projected` as an inter coder does, overwriting each
// cell after its search, and expects every planned match to be the one
// searched at that moment. Rasters that reach back into their own coded cells
// (images of one or two rows) are searched in order by the plan itself.
void ExpectPlannedMatchesInOrder(const textbook_rasters::Projected& projected, int rows, int threads,
                                 const std::string& what) {
    const parallel::ScopedThreadCount count(threads);
    textbook_rasters::Projected pr = projected;
    const single::ProjectionBuffer buffer(pr.cells.data(), pr.N, pr.maxBins);
    single::RowWindow window(single::LargestRowLength(pr.params.data(), pr.N));
    single::ShiftPlan plan;
    int nb[kNeighbourhoodSize];
    for (int i = 0; i + 1 < pr.N; ++i) {
        const single::Raster r = single::RasterOf(buffer, pr.params.data(), i, rows);
        const single::ReferenceRaster ref = single::ReferenceOf(buffer, i, r.n);
        const double threshold = 0.5;
        plan.plan(buffer, window, r, ref, pr.N, threshold);
        single::SweepRaster(buffer, window, r, 3, [&](int j, int k, long index) {
            if (j > 0) {
                window.neighbourhood(r.n, k, nb);
                const single::ShiftMatch now = single::SearchShift(ref, nb, j, k, pr.N);
                ASSERT_EQ(plan.shift(ref, nb, j, k), now.correlation > threshold ? now.shift : -1)
                    << what << " projection " << i << " (" << j << ", " << k << ")";
            }
            buffer.at(index) = static_cast<int>(index * 7919 % 509) - 254;  // any code
        });
    }
}

TEST(ShiftPlan, PlannedMatchesAreThoseSearchedInOrder) {
    const textbook_rasters::Case cases[] = {{16, 16, 4, true}, {40, 30, 8, false}, {8, 8, 7, true},
                                            {8, 1, 4, true},   {13, 2, 5, true},   {5, 1, 2, false}};
    for (const textbook_rasters::Case& c : cases) {
        const textbook_rasters::Projected pr = textbook_rasters::ProjectCase(c, single::DirectionSet::Consecutive);
        for (int threads = 1; threads <= 8; ++threads)
            ExpectPlannedMatchesInOrder(pr, c.Q + c.N - 1, threads, textbook_rasters::CaseName(c));
    }
    // Every N of the fast search's own test, the thread counts taken in turn.
    for (int N = 2; N <= 40; ++N) {
        const textbook_rasters::Case c{24, 20, N, N % 2 == 0};
        const textbook_rasters::Projected pr = textbook_rasters::ProjectCase(c, single::DirectionSet::Consecutive);
        ExpectPlannedMatchesInOrder(pr, c.Q + c.N - 1, 1 + N % 8, textbook_rasters::CaseName(c));
    }
}

struct Image {
    std::string name;
    textbook_rasters::Projected projected;
    int rows;  // Q + N - 1, as the programs give the inter coders
};

TEST(ShiftPlan, EveryThreadCountCodesTheSameCells) {
    for (const InterCoder& coder : kInterCoders) {
        std::vector<Image> images;
        for (const textbook_rasters::Case& c : textbook_rasters::Shapes()) {
            if (coder.directions == single::DirectionSet::Paired && c.N < 3) continue;
            images.push_back({textbook_rasters::CaseName(c), textbook_rasters::ProjectCase(c, coder.directions),
                              c.Q + c.N - 1});
        }
        const int size = 96;  // rasters of about 100 rows: several blocks of rows per projection
        for (int N : {3, 8})
            images.push_back({"camera N=" + std::to_string(N),
                              textbook_rasters::Project(CameraCorner(size), size, size, N, coder.directions),
                              size + N - 1});
        for (const Image& image : images) {
            const std::vector<int> one = CodedCells(coder, image.projected, image.rows, 1);
            for (int threads = 2; threads <= 8; ++threads)
                EXPECT_EQ(CodedCells(coder, image.projected, image.rows, threads), one)
                    << coder.name << " " << image.name << " threads=" << threads;
        }
    }
}

}  // namespace
