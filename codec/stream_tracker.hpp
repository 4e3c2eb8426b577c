#pragma once
// Where the range coder is in ctxcodec's coded stream, as its contexts see
// it: the section an int lies in, the escapes just read, and the activity of
// the values around it in its projection's raster (codec/FORMAT.md,
// "Contexts"). Coder and decoder move it with the same ints, so both formats'
// coders choose their models from it.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "codec/stream_layout.hpp"
#include "context/coded_stream.hpp"

namespace codec {

inline constexpr int kKinds = 5;  // inter, first round; inter, later; last, first round; last, later; list
inline constexpr int kListKind = 4;
inline constexpr int kEscapeClasses = 3;
inline constexpr int kActivities = 14;
inline constexpr int kLargestValueInt = kListBracket - 1;
// The kinds as the symbol coders tell them apart: a projection coded from
// the next one, the last projection, or the list, in any round (apart, the
// rounds learnt no better).
inline constexpr int kKindClasses = 3;

// The values around the next int, escapes added in (capped at 65535), 0
// where there is none: in its own raster W, WW, N (the value a row before),
// NW and NE; in the projection before, of the same round, C at the same
// raster row and column, CE the one after it and CS the one a row below
// (that projection is whole: a row below is known too).
struct Neighbours {
    std::uint32_t W, WW, N, NW, NE, C, CE, CS;
};

// Octaves of the activity sum: 0, 1, 2-3, 4-7, ... (half octaves cost more
// in learning than they gained, even on 512 x 512 images).
inline int ActivityClass(std::uint32_t a) { return std::min(static_cast<int>(std::bit_width(a)), kActivities - 1); }

// What the decoder knows before each int: where it is in the stream's
// layout, the raster values of the projection so far and the escapes
// just read. Coder and decoder move it with the same int.
//
// Its buffers grow with the ints taken (makeRoom before each block), up to
// what the layout needs: a header may declare an image far larger than its
// coded bytes turn out to hold, and the decoder then spends memory only on
// what it has decoded.
class Tracker {
public:
    explicit Tracker(const StreamLayout& layout) : layout_(layout) {
        for (int r = 0; r < layout.rounds; ++r)
            mostCells_ = std::max(mostCells_, static_cast<long>(layout.rows[r]) * layout.rowLength(r, layout.N - 1));
        startSection();
    }

    // Room for `count` more ints; no section holds more values than the ints
    // taken, so the buffers need never be longer than those (or the layout's).
    void makeRoom(long count) {
        taken_ += count;
        const long cells = std::min(mostCells_, taken_) + 1;
        if (static_cast<long>(current_.size()) < cells) {
            previous_.resize(static_cast<std::size_t>(cells), 0);
            current_.resize(static_cast<std::size_t>(cells), 0);
        }
        // The ring stays longer than the section's values so far (j_ < its
        // size), so that its slots hold values 0 .. j_ - 1 in place.
        const unsigned long ring =
            std::bit_ceil(static_cast<unsigned long>(std::min(static_cast<long>(layout_.longestRow), taken_) + 2));
        if (ring > row_.size()) {
            std::vector<std::uint16_t> wider(ring, 0);
            for (unsigned long k = 0; k < static_cast<unsigned long>(j_); ++k) wider[k & (ring - 1)] = row_[k & mask_];
            row_.swap(wider);
            mask_ = ring - 1;
        }
    }

    int kind() const { return kind_; }
    int kindClass() const { return kind_ == kListKind ? 2 : kind_ / 2; }
    int escapeClass() const { return std::min(escapes_, kEscapeClasses - 1); }
    // Computed when asked, so that a coder that reads the neighbours alone
    // does not pay for it; 0 before a section's first value, as versions 1
    // and 2 take it.
    int activity() const {
        if (j_ == 0) return 0;
        const long w = width_;
        return ActivityClass(2 * at(1) + 2 * at(w) + at(w + 1) + at(w - 1) + at(2) + colocated(0, 0));
    }

    Neighbours neighbours() const {
        const long w = width_;
        Neighbours v{at(1), at(2), at(w), at(w + 1), at(w - 1), 0, 0, 0};
        if (f_ < previousWidth_) {
            const long k = e_ * previousWidth_ + f_;
            if (k < previousCount_) v.C = previous_[k];
            if (f_ + 1 < previousWidth_ && k + 1 < previousCount_) v.CE = previous_[k + 1];
            if (k + previousWidth_ < previousCount_) v.CS = previous_[k + previousWidth_];
        }
        return v;
    }

    void take(int x) {
        if (x <= kLargestValueInt) {
            const std::int64_t value = static_cast<std::int64_t>(escapes_) * kEscapeStep + x;
            row_[j_ & mask_] = static_cast<std::uint16_t>(std::min<std::int64_t>(value, 0xFFFF));
            if (j_ < static_cast<long>(current_.size())) current_[j_] = row_[j_ & mask_];
            ++j_;
            if (++f_ == width_) {
                f_ = 0;
                ++e_;
            }
            escapes_ = 0;
        } else if (x == kEscapeValue) {
            if (escapes_ < (1 << 30)) ++escapes_;
        } else {
            escapes_ = 0;
            marker(x);
        }
    }

private:
    bool finalRound() const { return round_ == layout_.rounds - 1; }

    void marker(int x) {
        const int N = layout_.N;
        if (inList_) {
            if (x == kListBracket) nextRound();
            return;  // a 1001 inside a list is no marker of the layout
        }
        const bool tail = section_ == N - 1;
        if (x == kProjectionEnd) {
            if (!tail) {
                ++section_;
                startSection();
            } else if (!finalRound()) {
                nextRound();
            }
        } else if (tail && !finalRound()) {
            inList_ = true;
            startSection();
        }
    }

    void nextRound() {
        inList_ = false;
        section_ = 0;
        ++round_;
        startSection();
    }

    void startSection() {
        const int N = layout_.N;
        if (inList_) {
            kind_ = kListKind;
            width_ = 2;  // (column, row difference) pairs
        } else {
            const int later = round_ > 0 ? 1 : 0;
            kind_ = section_ == N - 1 ? 2 + later : later;
            width_ = layout_.rowLength(round_, section_);
        }
        std::fill(row_.begin(), row_.end(), 0);
        // The projection before, of the same round, or nothing.
        previousWidth_ = !inList_ && section_ > 0 && j_ > 0 ? width_ - 1 : 0;
        if (previousWidth_ > 0) {
            previousCount_ = std::min(j_, static_cast<long>(current_.size()));
            std::swap(previous_, current_);
        } else {
            previousCount_ = 0;
        }
        e_ = f_ = 0;
        j_ = 0;
    }

    // The value `back` places before, 0 before the section's start.
    std::uint32_t at(long back) const {
        return back <= j_ ? row_[static_cast<unsigned long>(j_ - back) & mask_] : 0;
    }

    // The value `rows` raster rows and `columns` columns on from the same
    // row and column in the projection before, of the same round (rows one
    // shorter): the same region of the image.
    std::uint32_t colocated(long rows, long columns) const {
        const long f = f_ + columns;
        if (previousWidth_ <= 0 || f >= previousWidth_) return 0;
        const long k = (e_ + rows) * previousWidth_ + f;
        return k < previousCount_ ? previous_[k] : 0;
    }

    const StreamLayout& layout_;
    long mostCells_ = 1;  // the largest raster of the layout
    long taken_ = 0;      // ints the buffers have room for
    unsigned long mask_ = 0;
    std::vector<std::uint16_t> row_ = std::vector<std::uint16_t>(1, 0);  // a ring of the section's last values
    int round_ = 0;
    int section_ = 0;  // projection within the round; N - 1 also for the round's closing ints
    bool inList_ = false;
    int kind_ = 0;
    int width_ = 1;
    long j_ = 0;  // values of the section so far
    int escapes_ = 0;
    std::vector<std::uint16_t> previous_, current_;
    long previousCount_ = 0;
    long previousWidth_ = 0;
    long e_ = 0, f_ = 0;
};

}  // namespace codec
