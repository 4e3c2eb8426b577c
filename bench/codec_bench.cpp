// The coded file against a ctxcodec run with the same arguments (N = 8, 2
// rounds), on the sample image and on 1024x1024 and 2048x2048 synthetic
// images: whole runs of mojette-encode, mojette-decode and ctxcodec as child
// processes (the best of three after a warm-up run), and the library calls
// in process, EncodeImage and DecodeImage beside ctxcodec's stream alone.
//
//   build/bin/codec_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/best_seconds.hpp"
#include "bench/program_runs.hpp"
#include "codec/codec.hpp"
#include "context/codec_stream.hpp"
#include "lib/image/pgm_file.hpp"

namespace {

// The ctxcodec and mojette-encode command lines and the stream calls take these same two values,
// so the process columns and the call columns describe one setting.
constexpr int kN = 8;
constexpr int kRounds = 2;

using bench::BestSeconds;

// One line of the printed table. Times are seconds, and `exact` stays false until a decoded image
// has been compared with its source.
struct Row {
    std::string name;
    long pixels = 0;
    double ctxcodec = 0, encode = 0, decode = 0;      // processes
    double stream = 0, encodeCall = 0, decodeCall = 0, streamDecode = 0;  // calls
    std::size_t fileBytes = 0;
    // In bytes, so that it divides directly into `fileBytes`.
    double estimate = 0;
    bool exact = false;
};

// `size` is the side of a square image, and `pixels` must hold size * size values, because
// EncodeImage gets only a pointer and the two sides.
Row Measure(const std::string& dir, const std::string& name, const std::vector<int>& pixels, int size) {
    Row row;
    row.name = name;
    row.pixels = static_cast<long>(size) * size;
    const std::string image = name + ".pgm";
    // The children run with `dir` as their working directory, which is why they can be given bare
    // file names.
    bench::WriteImage(dir + "/" + image, size, pixels);
    const std::string n = std::to_string(kN), r = std::to_string(kRounds), s = std::to_string(size);
    auto run = [&](const char* program, std::vector<std::string> args) {
        // BestSeconds calls its body four times, so each program runs four times with the same
        // arguments, and process start and exit count in its time.
        return BestSeconds([&] { bench::RunProgram(bench::ProgramPath(program), args, dir); });
    };
    row.ctxcodec = run("ctxcodec", {s, s, image, n, r});
    row.encode = run("mojette-encode", {image, name + ".mjc", "-n", n, "-r", r});
    // Has to follow the encoder's runs, since it names their coded file as its input.
    row.decode = run("mojette-decode", {name + ".mjc", name + "-decoded.pgm"});

    codec::EncodeFigures figures;
    std::vector<std::uint8_t> file;
    ctxcodec::EncodedStream stream;
    codec::Image back;
    // The lambdas assign to locals outside them, so the last run's result is still there as input
    // for the decode calls below.
    row.stream = BestSeconds([&] { stream = ctxcodec::EncodeStream(pixels, size, size, kN, kRounds); });
    row.streamDecode = BestSeconds([&] { ctxcodec::DecodeStream(stream.ints, size, size, kN, kRounds); });
    row.encodeCall = BestSeconds([&] { file = codec::EncodeImage(pixels.data(), size, size, kN, kRounds, 255, &figures); });
    row.decodeCall = BestSeconds([&] { back = codec::DecodeImage(file); });
    row.fileBytes = file.size();
    // Dividing by 8.0 keeps the fraction: 8004 bits become 1000.5 bytes.
    row.estimate = figures.estimateBits / 8.0;
    // Compares the result of the DecodeImage call, not the PGM of the mojette-decode process.
    row.exact = back.pixels == pixels;
    return row;
}

}  // namespace

int main() {
    const std::string dir = bench::MakeWorkFolder();
    if (dir.empty()) return 1;
    std::vector<Row> rows;
    {
        std::vector<int> camera(512 * 512);
        ReadPGM(MOJETTE_SOURCE_DIR "/data/camera.pgm", camera.data(), 512L * 512, LineSink::Silent());
        rows.push_back(Measure(dir, "camera", camera, 512));
    }
    for (const int size : {1024, 2048})
        rows.push_back(Measure(dir, "synthetic" + std::to_string(size), bench::SyntheticImage(size), size));
    bench::RemoveFolder(dir);

    std::printf("coded file against ctxcodec, N = %d, %d rounds; seconds, best of 3\n", kN, kRounds);
    // In enc/ctx and dec/ctx a value above 1 is slower than ctxcodec: 0.30 s against 0.20 s prints
    // 1.50.
    std::printf("%-14s %9s %9s %9s %7s %7s | %9s %9s %9s %9s | %10s %10s %7s %5s\n", "image", "ctxcodec",
                "encode", "decode", "enc/ctx", "dec/ctx", "stream", "Encode()", "stream-1", "Decode()", "file B",
                "estimate B", "ratio", "exact");
    for (const Row& r : rows)
        std::printf("%-14s %9.3f %9.3f %9.3f %7.2f %7.2f | %9.3f %9.3f %9.3f %9.3f | %10zu %10.0f %7.4f %5s\n",
                    r.name.c_str(), r.ctxcodec, r.encode, r.decode, r.encode / r.ctxcodec, r.decode / r.ctxcodec,
                    r.stream, r.encodeCall, r.streamDecode, r.decodeCall, r.fileBytes, r.estimate,
                    static_cast<double>(r.fileBytes) / r.estimate, r.exact ? "yes" : "NO");
    // Relies on the order of the pushes above: camera is row 0, 1024 is row 1 and 2048 is row 2.
    // Time that grows linearly with the pixels prints 4.00x.
    const Row& a = rows[1];
    const Row& b = rows[2];
    std::printf("4x the pixels (1024 -> 2048): encode %.2fx, decode %.2fx, ctxcodec %.2fx\n", b.encode / a.encode,
                b.decode / a.decode, b.ctxcodec / a.ctxcodec);
}
