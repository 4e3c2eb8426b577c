/*
 * Builds the Markdown of summary.md by first sorting the result and baseline rows into maps keyed
 * by image name, then joining them into one line for each image of the plan. Best keeps the lowest
 * bits per pixel offered so far, once for coded files and once for estimates. An image or method
 * without a row still gets its cells, empty or with a short text, so the columns stay aligned.
 * SummaryDocument only sets a finished table between its title and notes.
 */
#include "sweep/summary.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "sweep/baselines.hpp"
#include "sweep/rows.hpp"

namespace sweep {

namespace {

// Points into the caller's rows instead of copying them, so those rows must outlive it. A null row
// means that no usable figure was offered.
struct Best {
    const Record* row = nullptr;
    double bpp = INFINITY;
    void offer(const Record& r, const std::string& text) {
        if (text.empty()) return;
        const double value = std::strtod(text.c_str(), nullptr);
        // Strictly less, so the earlier row wins a tie: of 3.1, 2.9 and 2.9 the second is kept.
        if (value < bpp) *this = {&r, value};
    }
};

// A table cell of Markdown: a '|' would end the cell and a line break the
// row, so an image named "a|b.pgm" or a multi-line trouble escapes them.
std::string Cell(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '|') out += "\\|";
        else if (c == '\n' || c == '\r') out += ' ';
        else out += c;
    }
    return out;
}

std::string Fixed(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

// "ctxcodec N = 8, 2 rounds", "gapcode N = 4, inter".
std::string RunText(const Record& r) {
    const std::string rounds = r[kRounds] + (r[kRounds] == "1" ? " round" : " rounds");
    return Cell(r[kCoder]) + " N = " + r[kN] + ", " + (r[kMode].empty() ? rounds : r[kMode]);
}

// Fills two columns: without a run, `none` takes the first and the second stays empty.
std::string Cells(const Best& b, const std::string& none) {
    return b.row ? RunText(*b.row) + " | " + Fixed(b.bpp) : none + " | ";
}

}  // namespace

std::string SummaryTable(const Plan& plan, const std::vector<Record>& results, const std::vector<Record>& baselines) {
    std::map<std::string, Best> file, estimate;
    std::map<std::string, std::string> maxval, trouble;
    std::map<std::string, std::map<std::string, std::string>> standard;  // image -> method -> cell
    for (const Record& r : results) {
        // Taken before the status check, so a run that did not finish can still supply the image's
        // maxval.
        if (!r[kMaxval].empty()) maxval[r[kImage]] = r[kMaxval];
        if (r[kStatus] != "ok") {
            // A refusal is passed over here; of several errors or failures, the last row's status
            // is kept.
            if (r[kStatus].rfind("error", 0) == 0 || r[kStatus].rfind("failed", 0) == 0) trouble[r[kImage]] = r[kStatus];
            continue;
        }
        estimate[r[kImage]].offer(r, r[kBpp]);
        file[r[kImage]].offer(r, r[kFileBpp]);
    }
    for (const Record& r : baselines) {
        if (!r[kBMaxval].empty()) maxval[r[kBImage]] = r[kBMaxval];
        standard[r[kBImage]][r[kBMethod]] =
            r[kBStatus] == "ok" ? Fixed(std::strtod(r[kBBpp].c_str(), nullptr)) : std::string("error");
    }
    std::string out =
        "| image | maxval | best Mojette file | bpp | best Mojette estimate | bpp | default file | jpeg-ls | png | "
        "jpeg-xl | entropy |\n|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const std::string& image : plan.images) {
        const auto t = trouble.find(image);
        // Reaches the table only through the estimate column, when no "ok" run of the image gave a
        // bpp.
        const std::string none = t != trouble.end() ? Cell(t->second) : std::string("no run finished");
        std::string line = "| " + Cell(image) + " | " + maxval[image] + " | " + Cells(file[image], "none") + " | " +
                           Cells(estimate[image], none) + " |";
        std::map<std::string, std::string>& cells = standard[image];
        line += " " + cells[kDefaultFileMethod] + " |";
        for (const char* method : kStandardCoders) line += " " + cells[method] + " |";
        out += line + " " + cells["entropy"] + " |\n";
    }
    return out;
}

std::string SummaryDocument(const Plan& plan, const std::string& table) {
    return "# Sweep summary\n\n" + table +
           "\nbpp: bits per pixel. A Mojette file is a real coded file (its bytes in file_bytes), an estimate "
           "the zeroth-order entropy of a coder's coded stream; the default file is what mojette-encode writes with "
           "no option (its own choice of coder); the standard coders' figures are their files, the "
           "entropy the pixels' own.\n\nStandard coders: " +
           BaselineSettingsText(plan.baselines) + "\n";
}

}  // namespace sweep
