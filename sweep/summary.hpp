#pragma once
// summary.md's table: per image, the best Mojette run that wrote a real
// coded file (by its file's bits per pixel), the best estimate (by the
// coded stream's entropy), each standard coder and the image's entropy.
#include <string>
#include <vector>

#include "sweep/csv.hpp"
#include "sweep/plan.hpp"

namespace sweep {

// The Markdown table, one line an image in plan order. The best file is
// looked for over every coder's file_bpp column, whichever coders write one.
std::string SummaryTable(const Plan& plan, const std::vector<Record>& results, const std::vector<Record>& baselines);

// The whole of summary.md: a title, the table, what its figures are and the
// standard coders' settings.
std::string SummaryDocument(const Plan& plan, const std::string& table);

}  // namespace sweep
