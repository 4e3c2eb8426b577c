#pragma once
// meta.json read back, for --resume and merge: every field checked for its
// kind and range before it is used, so that a damaged or forged file is
// refused with its reason, never half read.
#include <string>

#include "sweep/folder.hpp"

namespace sweep {

// False, with the reason in `why`, when `text` is no meta.json of the runner.
bool ParseMeta(const std::string& text, Meta* meta, std::string* why);

// The part in which the sweeps of `a` and `b` differ ("suite versions",
// "images", "coders", "modes", "values of N", "rounds", or "shard counts",
// and "shards" when `sameSlice` asks for the same K of M too), or nullptr
// when they are one sweep.
const char* PlanDifference(const Meta& a, const Meta& b, bool sameSlice);

}  // namespace sweep
