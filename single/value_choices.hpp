#pragma once
// Where a rule's prediction moves with the very value it predicts (CALIC's
// INTER: the second prediction of a cell reads the bias its first update
// has just changed), a decoder solves for the value from its residual, and
// a residual may leave more than one value open. The file then says which:
// a choice, the index among the values open in ascending order, one for
// each such cell in the order the decoder meets them.
//
// A decoder reads the choices from the file's side information; the
// encoder finds them by running the same decoder with the true values at
// hand, recording the index of the true one.
#include <vector>

#include "lib/fatal.hpp"
#include "single/raster.hpp"

namespace single {

class ValueChoices {
public:
    // A decoder's: the file's choices [first, end).
    ValueChoices(const int* first, const int* end) : next_(first), end_(end) {}
    // An encoder's: the buffer as projected, whose cells are the true values.
    explicit ValueChoices(const ProjectionBuffer& projected) : truth_(&projected) {}

    // The value among `count` candidates (ascending, count >= 2) of the
    // cell at buffer index `index`.
    long choose(const long* candidates, int count, long index) {
        if (truth_) {
            for (int k = 0; k < count; ++k) {
                if (candidates[k] == truth_->at(index)) {
                    recorded_.push_back(k);
                    return candidates[k];
                }
            }
            Fatal("ERROR: none of the %d values that the residual of cell %ld leaves open is the cell's.\n", count,
                  index);
        }
        if (next_ == end_)
            Fatal("ERROR: the file is damaged: its residuals leave more cells open than it names choices for.\n");
        const int k = *next_++;
        if (k < 0 || k >= count)
            Fatal("ERROR: the file is damaged: it chooses value %d of the %d that a residual leaves open.\n", k,
                  count);
        return candidates[k];
    }

    // A decoder's check that the file named no choice beyond those asked for.
    void checkAllRead() const {
        if (next_ != end_)
            Fatal("ERROR: the file is damaged: it names %ld choices more than its residuals leave open.\n",
                  static_cast<long>(end_ - next_));
    }
    const std::vector<int>& recorded() const { return recorded_; }

private:
    const ProjectionBuffer* truth_ = nullptr;
    const int* next_ = nullptr;
    const int* end_ = nullptr;
    std::vector<int> recorded_;
};

}  // namespace single
