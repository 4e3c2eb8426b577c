// The coded file's three entropy coders of ctxcodec's stream side by side:
// version 1's binary decisions (codec::EncodeInts), version 2's multi-symbol
// models (codec::EncodeSymbolInts) and version 3's models with the errors'
// signs modelled (codec::EncodeSignedInts), in ns an int to encode and to
// decode over ctxcodec's stream of the sample image (N = 2, 1 round and
// N = 8, 2 rounds), and the residual coder over a folded Laplacian; then,
// after the timings, the ratios of the same run and the whole files of every
// version per image (bpp), beside ctxcodec's zeroth-order estimate and
// CharLS JPEG-LS where bench/jpegls_encode is built.
//
//   build/bin/symbol_coder_bench [--benchmark_filter=...] [IMAGE.pgm ...]
//
// Images are binary 8-bit PGMs; bench/make_corpus.sh writes a corpus of
// freely licensed ones.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/program_runs.hpp"
#include "codec/signed_stream_coder.hpp"
#include "codec/residual_coder.hpp"
#include "codec/stream_coder.hpp"
#include "codec/stream_layout.hpp"
#include "codec/symbol_stream_coder.hpp"
#include "context/codec_stream.hpp"
#include "lib/stats/entropy.hpp"

namespace {

struct Gray {
    int width = 0, height = 0;
    std::vector<int> pixels;
};

// The next number of a PGM header, past white space and comment lines.
bool HeaderNumber(std::FILE* f, int& value) {
    // The loop leaves c at the first character that is neither white space nor part of a comment.
    // A comment is read to its newline, and the outer loop then goes on, so several comment lines
    // in a row are passed.
    int c = std::fgetc(f);
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#') {
        if (c == '#')
            while (c != '\n' && c != EOF) c = std::fgetc(f);
        c = std::fgetc(f);
    }
    // The character that ended the loop is the number's first digit, so it goes back before fscanf
    // reads. At the end of the file ungetc refuses EOF, which makes the result false.
    return std::ungetc(c, f) != EOF && std::fscanf(f, "%d", &value) == 1;
}

// "P5 width height 255" and the samples; an empty image when it is not one.
Gray ReadBinaryPgm(const std::string& path) {
    Gray g;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return g;
    int maxval = 0;
    // The tests run left to right and each reads on from where the last one stopped, so their
    // order is the header's. The closing fgetc takes the one white space byte after 255; without
    // it that byte would be read as the first sample. A maxval of 255 means one byte a sample.
    if (std::fgetc(f) == 'P' && std::fgetc(f) == '5' && HeaderNumber(f, g.width) && HeaderNumber(f, g.height) &&
        HeaderNumber(f, maxval) && maxval == 255 && g.width > 0 && g.height > 0 && std::fgetc(f) != EOF) {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(g.width) * g.height);
        if (std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size()) g.pixels.assign(bytes.begin(), bytes.end());
    }
    std::fclose(f);
    // The header may have set the sizes before the samples turned out short, so they are cleared
    // here: callers need only test pixels.empty().
    if (g.pixels.empty()) g.width = g.height = 0;
    return g;
}

Gray Camera() { return ReadBinaryPgm(MOJETTE_SOURCE_DIR "/data/camera.pgm"); }

struct Stream {
    std::vector<int> ints;
    codec::StreamLayout layout;
};

// Codes each N and rounds pair once and keeps it for the whole run, so the encode and decode
// benchmarks of all versions work on the same ints. The reference stays valid, as a map does not
// move its elements when others are added.
const Stream& CameraStream(int N, int rounds) {
    static std::map<std::pair<int, int>, Stream> streams;
    // Indexing adds an empty Stream for a new pair; empty ints are the sign that it has still to
    // be coded.
    Stream& s = streams[{N, rounds}];
    if (s.ints.empty()) {
        const Gray g = Camera();
        s.ints = ctxcodec::EncodeStream(g.pixels, g.width, g.height, N, rounds).ints;
        s.layout = codec::LayoutOf(g.width, g.height, N, rounds);
    }
    return s;
}

// Keyed by the full benchmark name, such as "encode/symbols/2/1". Collector fills it while the
// benchmarks run and PrintRatios reads it afterwards.
std::map<std::string, double> nsPerInt;

// Counting ints as items is what gives each run its items_per_second counter, from which Collector
// works out the ns an int.
void Report(benchmark::State& state, long ints) { state.SetItemsProcessed(state.iterations() * ints); }

// Each version's coder of the stream.
std::vector<std::uint8_t> EncodeVersion(int version, const Stream& s) {
    const long count = static_cast<long>(s.ints.size());
    if (version == 1) return codec::EncodeInts(s.ints.data(), count, s.layout);
    if (version == 2) return codec::EncodeSymbolInts(s.ints.data(), count, s.layout);
    return codec::EncodeSignedInts(s.ints.data(), count, s.layout);
}

// The count and the layout are taken from the original stream, not from the bytes, and must be
// those the bytes were encoded with.
std::vector<int> DecodeVersion(int version, const std::vector<std::uint8_t>& bytes, const Stream& s) {
    const long count = static_cast<long>(s.ints.size());
    if (version == 1) return codec::DecodeInts(bytes.data(), bytes.size(), count, s.layout);
    if (version == 2) return codec::DecodeSymbolInts(bytes.data(), bytes.size(), count, s.layout);
    return codec::DecodeSignedInts(bytes.data(), bytes.size(), count, s.layout);
}

// The two ranges are N and rounds, in the order given to Args. The stream is fetched before the
// loop, so that coding the image is not timed, while allocating the output is.
template <int kVersion>
void BM_Encode(benchmark::State& state) {
    const Stream& s = CameraStream(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        auto bytes = EncodeVersion(kVersion, s);
        benchmark::DoNotOptimize(bytes.data());
    }
    Report(state, static_cast<long>(s.ints.size()));
}

template <int kVersion>
void BM_Decode(benchmark::State& state) {
    const Stream& s = CameraStream(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // Encoded once, outside the timed loop, by the version that decodes it.
    const auto bytes = EncodeVersion(kVersion, s);
    for (auto _ : state) {
        auto ints = DecodeVersion(kVersion, bytes, s);
        benchmark::DoNotOptimize(ints.data());
    }
    Report(state, static_cast<long>(s.ints.size()));
}

// PrintRatios rebuilds these names from step, coder and arguments, so a renamed benchmark or a
// changed Args pair has to be changed there too, or its ratio line is lost.
BENCHMARK(BM_Encode<1>)->Name("encode/binary")->Args({2, 1})->Args({8, 2});
BENCHMARK(BM_Encode<2>)->Name("encode/symbols")->Args({2, 1})->Args({8, 2});
BENCHMARK(BM_Encode<3>)->Name("encode/signed")->Args({2, 1})->Args({8, 2});
BENCHMARK(BM_Decode<1>)->Name("decode/binary")->Args({2, 1})->Args({8, 2});
BENCHMARK(BM_Decode<2>)->Name("decode/symbols")->Args({2, 1})->Args({8, 2});
BENCHMARK(BM_Decode<3>)->Name("decode/signed")->Args({2, 1})->Args({8, 2});

// Residuals of a Laplacian whose scale follows one of 8 contexts, as an
// activity class would.
struct Residuals {
    std::vector<int> values, contexts;
};

const Residuals& LaplacianResiduals() {
    static Residuals r;
    if (r.values.empty()) {
        // The fixed seed gives the same residuals to the encoder and the decoder benchmarks and to
        // later runs of the same build.
        std::mt19937 random(3);
        std::exponential_distribution<double> magnitude(1.0);
        for (int k = 0; k < (1 << 20); ++k) {
            const int c = static_cast<int>(random() % 8);
            // The mean magnitude doubles with each context, from 0.7 in context 0 to 89.6 in
            // context 7.
            const double v = magnitude(random) * (1 << c) * 0.7;
            // Magnitudes are cut to whole numbers and the negative side is moved down by one, so
            // that zero is not drawn from both sides: 2.9 becomes 2 or -3, and 0.4 becomes 0 or
            // -1.
            r.values.push_back((random() & 1) ? static_cast<int>(v) : -static_cast<int>(v) - 1);
            r.contexts.push_back(c);
        }
    }
    return r;
}

void BM_ResidualEncode(benchmark::State& state) {
    const Residuals& r = LaplacianResiduals();
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes;
        // Room for the largest output is reserved first, so the vector need not grow while
        // residuals are put. The 8 passed to the encoder is the number of contexts
        // LaplacianResiduals draws from.
        bytes.reserve(r.values.size() * codec::kMostResidualBytes);
        codec::ResidualEncoder out(bytes, 8);
        for (std::size_t k = 0; k < r.values.size(); ++k) out.put(r.values[k], r.contexts[k]);
        out.finish();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(r.values.size()));
}

// The bytes are made once before timing. The decoder asks for the residuals in the order they were
// put and with the same contexts, which adaptive decoding depends on; the sum keeps the results in
// use.
void BM_ResidualDecode(benchmark::State& state) {
    const Residuals& r = LaplacianResiduals();
    std::vector<std::uint8_t> bytes;
    codec::ResidualEncoder out(bytes, 8);
    for (std::size_t k = 0; k < r.values.size(); ++k) out.put(r.values[k], r.contexts[k]);
    out.finish();
    for (auto _ : state) {
        codec::ResidualDecoder in(bytes.data(), bytes.size(), 8);
        long sum = 0;
        for (std::size_t k = 0; k < r.values.size(); ++k) sum += in.get(r.contexts[k]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(r.values.size()));
}

BENCHMARK(BM_ResidualEncode)->Name("residuals/encode");
BENCHMARK(BM_ResidualDecode)->Name("residuals/decode");

// Keeps every run's ns an int for the ratios printed after them; with
// --benchmark_repetitions, each benchmark's median (on a shared machine the
// runs of one benchmark spread widely).
class Collector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto items = run.counters.find("items_per_second");
            // A run without a positive rate is passed over, which also keeps the division below
            // from dividing by zero.
            if (items == run.counters.end() || items->second.value <= 0) continue;
            // Single runs and the median share one run name. Aggregates are reported after the
            // single runs, so the median overwrites them, while the mean and the deviations are
            // left out.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            // 50 million ints a second become 20 ns an int.
            nsPerInt[run.run_name.str()] = 1e9 / items->second.value;
        }
        // The base class still has to be called, as it prints the usual table.
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintRatios() {
    std::printf("\nns an int, same run: binary (version 1), symbols (version 2), signed (version 3); v3 / v2:\n");
    for (const char* step : {"encode", "decode"})
        for (const char* args : {"2/1", "8/2"}) {
            auto ns = [&](const char* coder) {
                const std::string name = std::string(step) + "/" + coder + "/" + args;
                // Looking with count first avoids adding an entry for a benchmark that the filter
                // left out; 0 stands for not run.
                return nsPerInt.count(name) ? nsPerInt[name] : 0.0;
            };
            // The ratio needs versions 2 and 3. A missing version 1 does not drop the line and
            // shows as 0.0.
            if (ns("symbols") == 0 || ns("signed") == 0) continue;
            std::printf("  %s N/rounds %s: %.1f, %.1f, %.1f ns; v3 / v2 = %.2fx\n", step, args, ns("binary"),
                        ns("symbols"), ns("signed"), ns("signed") / ns("symbols"));
        }
}

// CharLS's file of the image, or 0 where jpegls_encode is not built.
long JpeglsBytes(const std::string& path) {
    // Opening the program for reading only tests that it exists. A failed run also returns 0, and
    // PrintSizes shows a dash for either.
    const std::string program = bench::ProgramPath("jpegls_encode");
    if (std::FILE* probe = std::fopen(program.c_str(), "rb")) {
        std::fclose(probe);
    } else {
        return 0;
    }
    const std::string out = "/tmp/symbol_coder_bench.jls";
    const std::string command = "'" + program + "' '" + path + "' " + out + " > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return 0;
    std::FILE* f = std::fopen(out.c_str(), "rb");
    if (!f) return 0;
    // The position at the end of the file is its size in bytes.
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fclose(f);
    std::remove(out.c_str());
    return size;
}

void PrintSizes(const std::vector<std::string>& paths) {
    // Bytes added to each version's coded stream before it is turned into bpp: 100000 coded bytes
    // of a 512x512 image count as 100048 * 8 / 262144 = 3.053 bpp.
    constexpr double kHeader = 48;
    std::printf("\nwhole files, bpp (header included): versions 1, 2, 3 | v3/v2 | estimate, per N/rounds; JPEG-LS\n");
    std::printf("%-22s %9s", "image", "pixels");
    for (const char* s : {"2/1", "8/2"}) std::printf(" | %s: %6s %6s %6s %6s %6s", s, "v1", "v2", "v3", "v3/v2", "est");
    std::printf(" | %6s\n", "JPEG-LS");
    std::map<std::string, double> sums;
    int counted = 0;
    for (const std::string& path : paths) {
        const Gray g = ReadBinaryPgm(path);
        if (g.pixels.empty()) {
            std::printf("%s: not a binary 8-bit PGM, left out\n", path.c_str());
            continue;
        }
        const double pixels = static_cast<double>(g.pixels.size());
        std::string name = path.substr(path.find_last_of('/') + 1);
        std::printf("%-22s %9.0f", name.c_str(), pixels);
        for (const auto& [N, rounds] : {std::pair{2, 1}, {8, 2}}) {
            Stream s;
            s.ints = ctxcodec::EncodeStream(g.pixels, g.width, g.height, N, rounds).ints;
            s.layout = codec::LayoutOf(g.width, g.height, N, rounds);
            const long count = static_cast<long>(s.ints.size());
            // Indexed by version, so element 0 stays unused.
            double bpp[4] = {};
            for (int v = 1; v <= 3; ++v) bpp[v] = (EncodeVersion(v, s).size() + kHeader) * 8 / pixels;
            // Entropy is per int, so it is multiplied by the count and then spread over the
            // pixels. No header is added, unlike in the file sizes beside it.
            const double estimate = count * Entropy(s.ints.data(), count) / pixels;
            std::printf(" |      %6.3f %6.3f %6.3f %6.4f %6.3f", bpp[1], bpp[2], bpp[3], bpp[3] / bpp[2], estimate);
            // Sums are kept under keys such as "8/2 v3", which the mean row below builds again
            // from its own list of settings.
            const std::string key = std::to_string(N) + "/" + std::to_string(rounds);
            for (int v = 1; v <= 3; ++v) sums[key + " v" + std::to_string(v)] += bpp[v];
        }
        const long jls = JpeglsBytes(path);
        if (jls > 0) {
            std::printf(" | %6.3f\n", jls * 8 / pixels);
            sums["jls"] += jls * 8 / pixels;
        } else {
            std::printf(" | %6s\n", "-");
        }
        // Images left out above do not reach this line, so they do not weigh on the means.
        ++counted;
    }
    if (counted == 0) return;
    std::printf("%-32s", "mean");
    for (const char* key : {"2/1", "8/2"}) {
        double mean[4] = {};
        for (int v = 1; v <= 3; ++v) mean[v] = sums[std::string(key) + " v" + std::to_string(v)] / counted;
        // The v3/v2 figure here is the ratio of the two means, not the mean of the images' ratios:
        // v3 sizes of 4 and 1 against v2 sizes of 4 and 2 give 0.833, not 0.75.
        std::printf(" |      %6.3f %6.3f %6.3f %6.4f %6s", mean[1], mean[2], mean[3], mean[3] / mean[2], "");
    }
    if (sums.count("jls")) std::printf(" | %6.3f", sums["jls"] / counted);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    // Initialize takes the benchmark flags it knows out of argv, so what is left after the program
    // name is read as image paths.
    benchmark::Initialize(&argc, argv);
    std::vector<std::string> paths = {MOJETTE_SOURCE_DIR "/data/camera.pgm"};
    for (int k = 1; k < argc; ++k) paths.push_back(argv[k]);
    Collector collector;
    // Has to come before PrintRatios, which would otherwise find nsPerInt empty and print no
    // ratios.
    benchmark::RunSpecifiedBenchmarks(&collector);
    PrintRatios();
    PrintSizes(paths);
    benchmark::Shutdown();
    return 0;
}
