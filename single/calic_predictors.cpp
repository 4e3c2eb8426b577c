#include "single/calic_predictors.hpp"

#include <algorithm>
#include <vector>

#include "lib/predict/calic.hpp"
#include "single/gap_family.hpp"
#include "single/rule_inverse.hpp"
#include "single/value_choices.hpp"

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
    // A decoder's model defers each update to the value it rebuilds; INTER
    // predicts a cell twice (window, then reference), so two updates may be owed.
    bool decodes = false;
    single::ValueChoices* choices = nullptr;  // the INTER decoder's
    std::vector<NarrowContext> table = std::vector<NarrowContext>(kCalicContexts, NarrowContext{});
    calic_in_place::CalicUpdate owed[2]{};
    int owing = 0;
    int second = 0;  // the last prediction, as the table stood before the cell's first update

    int predict(const int* nb, const single::Site& s) {
        if (!decodes) return calic_in_place::predict_CALIC(nb, s.at(), s.n, table.data());
        const int* current = s.at();
        second = calic_in_place::predict_CALIC_deferred(nb, current[-1], current[-s.n], table.data(), &owed[owing]);
        ++owing;
        return second;
    }
    void learn(int value) {
        for (int k = 0; k < owing; ++k) calic_in_place::update_CALIC(table.data(), owed[k], value);
        owing = 0;
    }
    void endProjection() {
        if (clearsBetweenProjections) std::fill(table.begin(), table.end(), NarrowContext{});
    }

    // The value of a bin from its residual. `x` is the prediction before its
    // clamp, its second CALIC term (if any) taken from the table as it stood
    // before the cell's first update.
    void rebuild(long x, int residual, const single::Site& s, int& value) {
        const bool moves = owing == 2 && owed[0].index == owed[1].index;
        if (!moves) {
            value = static_cast<int>(static_cast<unsigned>(residual) +
                                     static_cast<unsigned>(single::ClampWidePrediction(x, s.N())));
            return;
        }
        value = static_cast<int>(Solve(x, residual, s));
    }

private:
    long Solve(long x, long residual, const single::Site& s) {
        long found[kMostCalicValuesOpen];
        const int count = CalicValuesOpen(table.data(), owed[0], owed[1], x + second, residual, s.N(),
                                          255L * s.rows(), found);
        if (count == 0)
            Fatal("ERROR: the file is damaged: residual %ld of projection %d leaves no value from 0 to %ld.\n",
                  residual, s.projection, 255L * s.rows());
        if (count == 1) return found[0];
        if (!choices)
            Fatal("ERROR: residual %ld of projection %d leaves %d values open, and nothing says which.\n", residual,
                  s.projection, count);
        return choices->choose(found, count, s.index);
    }
};

using CalicRule = single::GapFamilyRule<CalicModel>;

struct CalicRules {
    static CalicRule intra(int) {
        CalicRule rule{{}, {false}};
        rule.model.decodes = true;
        return rule;
    }
    static CalicRule inter(int) {
        CalicRule rule{{}, {true}};
        rule.model.decodes = true;
        return rule;
    }
};

}  // namespace

// X - clamp(rest - second(X)) grows strictly with X while the context's 16-bit
// sum does not wrap (the second term grows with X, and is subtracted), so
// each stretch between two wraps holds at most one value, found by bisection.
int CalicValuesOpen(const NarrowContext* table, const calic_in_place::CalicUpdate& first,
                    const calic_in_place::CalicUpdate& second, long rest, long residual, int N, long largest,
                    long* found) {
    auto left = [&](long X) {
        const int after = calic_in_place::predict_CALIC_after(table, first, second, static_cast<int>(X));
        return X - single::ClampWidePrediction(rest - after, N);
    };
    // Every value is at most a bin's largest, and its prediction within 0 ... 255 N.
    const long lowest = std::max(0L, residual);
    const long highest = std::min(residual + 255L * N, largest);
    // The sum wraps where sum + X - G reaches 2^15 modulo 2^16.
    const long offset = static_cast<long>(table[first.index].sum) - first.roundedG + 32768;
    constexpr long kWrap = 65536;
    int count = 0;
    for (long a = lowest; a <= highest && count < kMostCalicValuesOpen;) {
        const long toWrap = ((-(offset + a)) % kWrap + kWrap) % kWrap;
        const long b = std::min(highest, a + (toWrap == 0 ? kWrap : toWrap) - 1);
        long lo = a, hi = b;  // the first X of [a, b] that leaves at least the residual
        while (lo < hi) {
            const long mid = lo + (hi - lo) / 2;
            if (left(mid) >= residual) {
                hi = mid;
            } else {
                lo = mid + 1;
            }
        }
        if (left(lo) == residual) found[count++] = lo;
        a = b + 1;
    }
    return count;
}

void intra_CALIC_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    CalicRule rule{{}, {false}};  // one table for all projections
    single::IntraPrediction(rule, single::ProjectionBuffer(projections, params, N, rows, maxBins));
}

void inter_CALIC_prediction(int* projections, const ProjParam* params, int N, int rows, long maxBins) {
    CalicRule rule{{}, {true}};  // each projection from an empty table
    single::InterPrediction(rule, single::ProjectionBuffer(projections, params, N, rows, maxBins));
}

single::RuleInverse CALIC_inverse() { return single::InverseOf<CalicRules>(); }
