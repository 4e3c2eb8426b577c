#pragma once
// The rule that GAP and CALIC share: from row 2 on the family's own
// predictor, in row 1 the median edge detector (there is no row two above),
// the first cell mid-grey; in INTER each of them corrected by the same
// prediction made on the best-matching neighbourhood of the next projection.
//
// A Model supplies `threshold` (the correlation above which the reference is
// trusted), `predict(nb, site)` for rows 2 and later (made on the window
// first and on the reference second, so a model that learns sees them in
// that order) and `endProjection()`, called after each projection.
#include "lib/predict/loco_gap.hpp"
#include "single/predictor_family.hpp"

namespace single {

template <typename Model>
struct GapFamilyRule : RuleDefaults {
    using Value = long;
    static constexpr int windowRows = 3;
    Model model;

    double threshold(int) const { return Model::threshold; }
    static long start(const Site&) { return 128; }
    long intra(const Site& s) {
        if (s.j == 1) {
            const WindowSamples w = s.samples();
            return predict_LOCO(w.W, w.N, w.NW);
        }
        int nb[kNeighbourhoodSize];
        s.record(nb);
        return model.predict(nb, s);
    }
    template <typename Record>
    long own(const Record& nb, const Site& s) {
        if (s.j == 1) return RecordMED(nb);
        int cells[kNeighbourhoodSize];
        return model.predict(RecordCells(nb, cells), s);
    }
    static long finish(long x, const Site& s) { return ClampWidePrediction(x, s.N()); }
    void endProjection() { model.endProjection(); }
    // A decoder's: the model learns from the value rebuilt.
    void learn(int value) {
        if constexpr (requires { model.learn(value); }) model.learn(value);
    }
    // A model whose prediction moves with the value (CALIC's INTER) rebuilds
    // the value itself, and reads the file's choices where its residual
    // leaves several open.
    template <typename M = Model>
        requires requires(M& m, long x, int r, const Site& s, int& v) { m.rebuild(x, r, s, v); }
    void rebuild(long x, int residual, const Site& s, int& value) {
        model.rebuild(x, residual, s, value);
    }
    template <typename Choices, typename M = Model>
        requires requires(M& m, Choices* c) { m.choices = c; }
    void takeChoices(Choices* choices) {
        model.choices = choices;
    }
};

}  // namespace single
