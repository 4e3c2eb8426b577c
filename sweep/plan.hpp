#pragma once
// What a sweep runs: every image × coder × mode (or number of rounds) × N, in
// that order, as one fixed list of runs whose index orders the results; and
// the K-th of M slices of that list.
#include <string>
#include <vector>

#include "coders/coder_call.hpp"

namespace sweep {

// How the standard coders code each image: JPEG XL's effort (1-9, libjxl's
// default 7), and for PNG either libpng at zlib level 9 with its adaptive
// row filter, or a search that keeps the smallest of every row filter with
// every zlib strategy (as optimising PNG encoders do), so that a sweep can
// match figures published with either setting.
struct BaselineSettings {
    int jxlEffort = 7;
    bool pngSearch = false;
    bool operator==(const BaselineSettings&) const = default;
};

struct Plan {
    // The images by the names the tables, keys and summary give them
    // (ImageNames), and the paths they are read from (as given, folders
    // expanded), so that a results folder moves and shards run from other
    // folders still agree.
    std::vector<std::string> images;
    std::vector<std::string> paths;
    std::vector<mojette::Coder> coders;
    std::vector<int> modes;   // 0 INTRA, 1 INTER, for the single-pass coders
    std::vector<int> ns;      // numbers of projections
    std::vector<int> rounds;  // for ctxcodec, ctxrounds and ctxrounds2
    BaselineSettings baselines;
};

struct Task {
    int image = 0;  // index into Plan::images
    mojette::Coder coder = mojette::Coder::gapcode;
    int modeOrRounds = 0;
    int N = 0;
};

std::vector<Task> BuildTasks(const Plan& plan);

// Slice K of M (1 <= K <= M) takes the runs whose index is K - 1 modulo M, so
// that every slice gets its share of the slow coders and large N.
inline bool InShard(long index, int K, int M) { return index % M == K - 1; }

// The CSV fields that name a run: the mode (intra/inter) or the rounds.
std::string ModeField(const Task& task);
std::string RoundsField(const Task& task);
// One string that names a run among all the rows of a sweep.
std::string RunKey(const std::string& image, const std::string& coder, const std::string& mode,
                   const std::string& rounds, const std::string& N);
std::string RunKey(const Plan& plan, const Task& task);

// "a", "a-b" and lists of them ("2-12,16") in increasing order without
// repeats; false on anything else or a value outside [lowest, highest].
bool ParseIntList(const std::string& text, int lowest, int highest, std::vector<int>* values);

// The image files under each path: a file as it is, a folder's files that are
// images (by their first bytes or their extension .pgm .pnm .ppm .png), in
// sorted order. A path that is neither (missing, say) is kept as a file, so
// that its row gives the reader's error.
std::vector<std::string> ExpandInputs(const std::vector<std::string>& paths);

// The name of each image path: the path relative to the folder given (its
// file name: folders are not walked down), or a file's name; where two paths
// would get one name, both keep their paths as given.
std::vector<std::string> ImageNames(const std::vector<std::string>& paths);

}  // namespace sweep
