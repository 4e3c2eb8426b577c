#pragma once
// Where a run's console text and files go: a Reporter for the text and a
// FileSink for the files. A program passes the console reporter and a sink
// under ./output/; a caller that wants the figures alone passes Silent().
#include <string>

#include "report/file_sink.hpp"
#include "report/reporter.hpp"

struct Outputs {
    Reporter reporter;
    FileSink files;

    // The programs' own: every line on standard output, files under ./output/.
    static Outputs Console() { return {Reporter::Console(), FileSink::Under("./output/")}; }
    // No text and no files.
    static Outputs Silent() { return {Reporter::Silent(), FileSink::None()}; }
    // No text; files under `folder` (a name ending in '/').
    static Outputs FilesUnder(std::string folder) { return {Reporter::Silent(), FileSink::Under(std::move(folder))}; }
};
