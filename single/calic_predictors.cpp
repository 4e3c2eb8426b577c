#include "single/calic_predictors.hpp"

#include <algorithm>
#include <vector>

#include "lib/predict/calic.hpp"
#include "single/gap_family.hpp"
#include "single/rule_inverse.hpp"

namespace {

// CALIC on the projection buffer coded in place: from row 2 on the cells one
// back and one row back lie inside the raster and already hold their
// residuals, the error terms of the energy; the current cell, still as
// projected, is the true value of the context update.
struct CalicModel {
    // A mirror projection matches far less often than gapcode's neighbours
    // do, so the reference is trusted only on a near-perfect correlation.
    static constexpr double threshold = 0.95;

    bool clearsBetweenProjections;
    // A decoder's model defers each update to the value it rebuilds.
    bool decodes = false;
    std::vector<NarrowContext> table = std::vector<NarrowContext>(kCalicContexts, NarrowContext{});
    calic_in_place::CalicUpdate owed{};
    bool owes = false;

    int predict(const int* nb, const single::Site& s) {
        if (!decodes) return calic_in_place::predict_CALIC(nb, s.at(), s.n, table.data());
        const int* current = s.at();
        owes = true;
        return calic_in_place::predict_CALIC_deferred(nb, current[-1], current[-s.n], table.data(), &owed);
    }
    void learn(int value) {
        if (owes) calic_in_place::update_CALIC(table.data(), owed, value);
        owes = false;
    }
    void endProjection() {
        if (clearsBetweenProjections) std::fill(table.begin(), table.end(), NarrowContext{});
    }
};

using CalicRule = single::GapFamilyRule<CalicModel>;

// INTRA only: INTER predicts each cell twice with one table, the second
// prediction reading what the first learnt from the very cell it predicts.
struct CalicRules {
    static CalicRule intra(int) {
        CalicRule rule{{}, {false}};
        rule.model.decodes = true;
        return rule;
    }
};

}  // namespace

void intra_CALIC_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    CalicRule rule{{}, {false}};  // one table for all projections
    single::IntraPrediction(rule, single::ProjectionBuffer(projections, params, N, rows, maxBins));
}

void inter_CALIC_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    CalicRule rule{{}, {true}};  // each projection from an empty table
    single::InterPrediction(rule, single::ProjectionBuffer(projections, params, N, rows, maxBins));
}

single::RuleInverse CALIC_inverse() { return single::InverseOf<CalicRules>(); }
