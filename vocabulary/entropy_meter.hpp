#pragma once
// The entropy figure as the coders take it: measured, reported as the
// programs' entropy block, and kept in the run's result record.
#include <vector>

#include "lib/stats/entropy.hpp"
#include "report/reporter.hpp"

namespace mojette {

class EntropyMeter {
public:
    EntropyMeter(const Reporter& reporter, std::vector<EntropyBlock>& blocks) : reporter_(reporter), blocks_(blocks) {}

    // Bits per value of the `count` values.
    double operator()(const int* values, long count) const {
        const EntropyBlock block = MeasureEntropy(values, count);
        reporter_.entropy(block);
        blocks_.push_back(block);
        return block.entropy;
    }

private:
    Reporter reporter_;
    std::vector<EntropyBlock>& blocks_;
};

}  // namespace mojette
