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
    // The console and ./output/, for the routines called without Outputs.
    static const Outputs& Standard();
    // No text and no files.
    static Outputs Silent() { return {Reporter::Silent(), FileSink::None()}; }
    // No text; files under `folder` (a name ending in '/').
    static Outputs FilesUnder(std::string folder) { return {Reporter::Silent(), FileSink::Under(std::move(folder))}; }

    // The image files of a run, as the programs write them: `width` by
    // `height` values, with `offset` added for the residual images that show
    // 0 as mid-grey.
    void pgm(const std::string& name, const int* cells, long width, long height) const;
    void offsetPgm(const std::string& name, const int* cells, long width, long height, int offset) const;
};
