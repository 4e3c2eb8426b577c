#pragma once
// A single-pass coder's inverse as its file codec calls it: three plain
// functions made from its rules by single/predictor_inverse.hpp. The buffers
// are those of the coder's run (ProjectionBuffer over its geometry, rows as
// its predictor was given them); P is the image's width, for rules that read
// it.
#include <vector>

#include "single/predictor_inverse.hpp"
#include "single/value_choices.hpp"

namespace single {

struct RuleInverse {
    // Rebuilds the projections from the residuals the INTRA predictor left
    // and the cells of IntraLeftovers.
    void (*intra)(const ProjectionBuffer& buffer, int P, const std::vector<int>& leftovers) = nullptr;
    // The INTER predictor's, with the cells of InterLeftovers: none for a
    // coder whose INTER does not decode.
    void (*inter)(const ProjectionBuffer& buffer, int P, const std::vector<int>& leftovers) = nullptr;
    std::vector<int> (*interLeftovers)(const ProjectionBuffer& projected, int P) = nullptr;
    long (*interLeftoverCount)(const ProjectionBuffer& buffer, int P) = nullptr;
    // INTER transforms the buffer first: its side cells hold transformed
    // cells, within TransformedBinsOf's range.
    bool interTransformed = false;
    // A coder whose INTER residuals may leave a cell's value open: the
    // choices of ValueChoices, found by decoding `coded` (the file's buffer:
    // residuals over the bins, the projection's cells past them) with the
    // true values of `projected` at hand. `inter` then takes its side cells
    // as InterLeftovers's followed by those choices.
    std::vector<int> (*interChoices)(const ProjectionBuffer& coded, int P, const std::vector<int>& leftovers,
                                     const ProjectionBuffer& projected) = nullptr;
};

// A rule whose INTER residuals may leave a cell's value open (ValueChoices).
template <typename Rule>
concept ChoosesValues = requires(Rule& rule, ValueChoices* choices) { rule.takeChoices(choices); };

// IntraRule and InterRule made by `Make::intra(P)` and `Make::inter(P)`.
template <typename Make>
RuleInverse InverseOf() {
    RuleInverse inverse;
    inverse.intra = [](const ProjectionBuffer& buffer, int P, const std::vector<int>& leftovers) {
        auto rule = Make::intra(P);
        IntraInverse(rule, buffer, leftovers.data(), BinsOf(buffer));
    };
    if constexpr (requires { Make::inter(0); }) {
        using InterRule = decltype(Make::inter(0));
        if constexpr (ChoosesValues<InterRule>) {
            inverse.inter = [](const ProjectionBuffer& buffer, int P, const std::vector<int>& side) {
                auto rule = Make::inter(P);
                const long count = InterLeftoverCount(rule, buffer);
                ValueChoices choices(side.data() + count, side.data() + side.size());
                rule.takeChoices(&choices);
                InterInverse(rule, buffer, side);
                choices.checkAllRead();
            };
            inverse.interChoices = [](const ProjectionBuffer& coded, int P, const std::vector<int>& leftovers,
                                      const ProjectionBuffer& projected) {
                auto rule = Make::inter(P);
                ValueChoices choices(projected);
                rule.takeChoices(&choices);
                InterInverse(rule, coded, leftovers);
                return choices.recorded();
            };
        } else {
            inverse.inter = [](const ProjectionBuffer& buffer, int P, const std::vector<int>& leftovers) {
                InterInverse(Make::inter(P), buffer, leftovers);
            };
        }
        inverse.interLeftovers = [](const ProjectionBuffer& projected, int P) {
            auto rule = Make::inter(P);
            return InterLeftovers(rule, projected);
        };
        inverse.interLeftoverCount = [](const ProjectionBuffer& buffer, int P) {
            auto rule = Make::inter(P);
            return InterLeftoverCount(rule, buffer);
        };
        inverse.interTransformed = TransformsInter<InterRule>;
    }
    return inverse;
}

// A rule that is the same, default-made, in both modes (gapcode's, avgcode's).
template <typename Rule>
struct SameRule {
    static Rule intra(int) { return {}; }
    static Rule inter(int) { return {}; }
};

template <typename Rule>
RuleInverse InverseOfRule() {
    return InverseOf<SameRule<Rule>>();
}

}  // namespace single
