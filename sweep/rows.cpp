/*
 * Builds the rows of a sweep's result and baseline tables as text cells. A finished run goes
 * through RunRow, and AddCodedFile can then add the size of its coded file and a decoding check.
 * The other builders make rows for runs or images that stopped or failed, leaving cells empty
 * where there is no figure. RowKey and IsImageErrorRow read rows back and depend on which cells
 * the builders fill.
 */
#include "sweep/rows.hpp"

#include <algorithm>
#include <charconv>

#include "codec/codec.hpp"
#include "lib/fatal.hpp"

namespace sweep {

// Rows are filled by column index, so each name's place here has to match its index.
Record ResultHeader() {
    return {"image", "width",     "height", "maxval", "input",     "coder",     "mode",
            "rounds", "N",        "pixels", "bins",   "image_bits", "coded_bits", "bpp",
            "bpb",   "ratio_image", "ratio_raw", "bins_per_pixel", "seconds", "rebuilt",
            "file_bytes", "file_bpp", "status"};
}

Record BaselineHeader() { return {"image", "width", "height", "maxval", "input", "method", "bytes", "bpp", "status"}; }

std::string Number(double value) {
    char text[64];
    // to_chars without a precision gives the shortest text that reads back as the same double,
    // whatever the locale: 0.1 stays "0.1".
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("nan");
}

namespace {

// The columns that name a run.
Record RunKeyRow(const Plan& plan, const Task& task) {
    Record row(kResultColumns);
    row[kImage] = plan.images[task.image];
    row[kCoder] = mojette::CoderName(task.coder);
    row[kMode] = ModeField(task);
    row[kRounds] = RoundsField(task);
    row[kN] = std::to_string(task.N);
    return row;
}

Record RunStart(const Plan& plan, const Task& task, const InputImage& image) {
    Record row = RunKeyRow(plan, task);
    row[kWidth] = std::to_string(image.width);
    row[kHeight] = std::to_string(image.height);
    row[kMaxval] = std::to_string(image.maxval);
    row[kInput] = image.kind;
    return row;
}

}  // namespace

Record RunRow(const Plan& plan, const Task& task, const InputImage& image,
              const mojette::CoderResult& result, double seconds) {
    Record row = RunStart(plan, task, image);
    row[kPixels] = std::to_string(result.pixels);
    row[kBins] = std::to_string(result.bins);
    row[kImageBits] = Number(result.imageBits);
    row[kCodedBits] = Number(result.codedBits);
    row[kBpp] = Number(result.bpp);
    row[kBpb] = Number(result.bpb);
    row[kRatioImage] = Number(result.ratioImage);
    row[kRatioRaw] = Number(result.ratioRaw);
    row[kBinsPerPixel] = Number(result.binsPerPixel);
    row[kSeconds] = Number(seconds);
    // Empty means that the run did not check its rebuild; AddCodedFile fills the cell in that
    // case.
    row[kRebuilt] = result.checksRebuild ? (result.rebuilt ? "yes" : "no") : "";
    row[kStatus] = "ok";
    return row;
}

// Takes a row from RunRow, whose figures stay even when the coded file fails: only the status is
// replaced. If decoding throws, the file's size is already in the row.
void AddCodedFile(Record& row, const Task& task, const InputImage& image) {
    try {
        const mojette::CoderRequest request{task.coder, image.width, image.height, task.N, task.modeOrRounds, 0};
        // The coder took the image, so its grey levels are 0 to 255 whatever the file's maximum.
        const std::vector<std::uint8_t> file = codec::EncodeImage(request, image.pixels.data(), std::min(image.maxval, 255));
        row[kFileBytes] = std::to_string(file.size());
        // Bits per pixel of the whole file: 65536 bytes for a 512 x 512 image give 8 * 65536 /
        // 262144 = 2.
        row[kFileBpp] = Number(8.0 * static_cast<double>(file.size()) / (static_cast<double>(image.width) * image.height));
        const bool rebuilt = codec::DecodeImage(file).pixels == image.pixels;
        // ctxcodec's run checks its own rebuild; a single-pass coder's is its file's.
        if (row[kRebuilt].empty()) row[kRebuilt] = rebuilt ? "yes" : "no";
        if (!rebuilt) row[kStatus] = "failed: the coded file decodes to another image";
    } catch (const FatalError& e) {
        row[kStatus] = "failed: coded file: " + Trimmed(e.what());
    }
}

Record StoppedRow(const Plan& plan, const Task& task, const InputImage& image, const std::string& status,
                  double seconds) {
    Record row = RunStart(plan, task, image);
    row[kSeconds] = Number(seconds);
    row[kStatus] = status;
    return row;
}

Record ImageErrorRow(const std::string& path, const std::string& message) {
    Record row(kResultColumns);
    row[kImage] = path;
    row[kStatus] = "error: " + Trimmed(message);
    return row;
}

Record FailedRunRow(const Plan& plan, const Task& task, const std::string& message) {
    Record row = RunKeyRow(plan, task);
    row[kStatus] = "failed: " + message;
    return row;
}

Record BaselineErrorRow(const std::string& path, const std::string& message) {
    Record row(kBaselineColumns);
    row[kBImage] = path;
    row[kBStatus] = "error: " + message;
    return row;
}

// ImageErrorRow leaves the coder empty, while rows that belong to a run get its name from
// RunKeyRow. The size is tested first so that a short row is not indexed past its end.
bool IsImageErrorRow(const Record& row) { return row.size() == kResultColumns && row[kCoder].empty(); }

// Equals RunKey(plan, task) for that run's row, because RunKeyRow fills these five cells from the
// same functions. The row must have all the result columns, as nothing is checked here.
std::string RowKey(const Record& row) { return RunKey(row[kImage], row[kCoder], row[kMode], row[kRounds], row[kN]); }

// Messages passed to Fatal end in a newline, which would otherwise put a line break inside a
// status cell.
std::string Trimmed(std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return message;
}

}  // namespace sweep
