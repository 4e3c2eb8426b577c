#pragma once
// The rows of results.csv and baselines.csv.
#include <string>

#include "input/image_input.hpp"
#include "sweep/csv.hpp"
#include "sweep/plan.hpp"
#include "vocabulary/coder_result.hpp"

namespace sweep {

enum ResultColumn {
    kImage, kWidth, kHeight, kMaxval, kInput, kCoder, kMode, kRounds, kN, kPixels, kBins, kImageBits, kCodedBits,
    kBpp, kBpb, kRatioImage, kRatioRaw, kBinsPerPixel, kSeconds, kRebuilt, kFileBytes, kFileBpp, kStatus,
    kResultColumns
};
enum BaselineColumn { kBImage, kBWidth, kBHeight, kBMaxval, kBInput, kBMethod, kBBytes, kBBpp, kBStatus, kBaselineColumns };

Record ResultHeader();
Record BaselineHeader();

// The shortest text that reads back as the same double.
std::string Number(double value);

// ctxcodec's run as a coded file of its own (mojette-encode's): the file's
// bytes and bits per pixel, and a failed status when the file does not
// decode to the image.
void AddCodedFile(Record& row, const Task& task, const InputImage& image);

// A finished run, and one the coder refused or that failed ("refused: ..." or
// "failed: ..." in `status`, the figures left empty).
Record RunRow(const Plan& plan, const Task& task, const InputImage& image,
              const mojette::CoderResult& result, double seconds);
Record StoppedRow(const Plan& plan, const Task& task, const InputImage& image, const std::string& status,
                  double seconds);
// The one row of an image that could not be read: its path and the error.
Record ImageErrorRow(const std::string& path, const std::string& message);
// A run that failed before its image was at hand: its key and "failed: ...".
Record FailedRunRow(const Plan& plan, const Task& task, const std::string& message);
// The baselines row of an image that could not be read or coded: "error: ...".
Record BaselineErrorRow(const std::string& path, const std::string& message);
bool IsImageErrorRow(const Record& row);

// The key of a row, equal to RunKey of its run.
std::string RowKey(const Record& row);

// A message without its trailing line end.
std::string Trimmed(std::string message);

}  // namespace sweep
