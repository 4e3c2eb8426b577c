// The library call of every coder: the same text and files as the program,
// through the Outputs it is given, and every figure in its result record.
#include "coders/coder_call.hpp"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/coder_table.hpp"
#include "tests/support/support.hpp"

namespace {

using mojette::Coder;
using mojette::CoderRequest;
using mojette::CoderResult;
using testing_support::WorkDir;

using Case = CoderRequest;

std::string CaseName(const testing::TestParamInfo<Case>& info) {
    const Case& c = info.param;
    return std::string(mojette::CoderName(c.coder)) + "_" + std::to_string(c.P) + "x" + std::to_string(c.Q) + "_N" +
           std::to_string(c.N) + "_" + std::to_string(c.modeOrRounds);
}

// Text printed through a reporter of its own, as a caller would capture it.
class Captured {
public:
    Captured() : file_(std::tmpfile()) {}
    ~Captured() { std::fclose(file_); }
    std::FILE* file() const { return file_; }
    std::string text() const {
        std::fflush(file_);
        std::rewind(file_);
        std::string s;
        for (int ch; (ch = std::fgetc(file_)) != EOF;) s += static_cast<char>(ch);
        return s;
    }

private:
    std::FILE* file_;
};

// The timing lines are the only ones that differ from run to run.
std::string WithoutTiming(const std::string& text) {
    std::istringstream in(text);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.rfind("CPU time", 0) != 0 && line.rfind("User Time", 0) != 0) kept += line + "\n";
    return kept;
}

std::map<std::string, std::string> FilesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            std::string text = testing_support::ReadFile(folder + "/" + name);
            // The comment line names the file's own path.
            const auto first = text.find('\n'), second = text.find('\n', first + 1);
            files[name] = text.substr(0, first + 1) + text.substr(second + 1);
        }
        closedir(d);
    }
    return files;
}

std::string Format(const char* format, double a, double b, double c = 0, double d = 0) {
    char line[256];
    std::snprintf(line, sizeof line, format, a, b, c, d);
    return line;
}

// The line of the program's answer, made from the result record alone.
std::string AnswerLine(const Case& c, const CoderResult& r) {
    if (mojette::TakesRounds(c.coder))
        return Format("Inter-enc. compression ratio =  %7.2f  or  %7.2f  (%7.2f bpp or %7.2f bpb)\n", r.ratioImage,
                      r.ratioRaw, r.bpp, r.bpb);
    const char* label = c.modeOrRounds == 0 ? "Intra" : "Inter";
    if (c.coder == Coder::caliccode)
        return label + Format("-enc. compression ratio = %7.2f  or  %7.2f (%7.2f bpp)\n", r.ratioImage, r.ratioRaw,
                              r.bpp);
    return label + Format("-enc. compression ratio = %7.2f  or  %7.2f\n", r.ratioImage, r.ratioRaw);
}

long Count(const std::string& text, const std::string& what) {
    long n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class CoderCall : public testing::TestWithParam<Case> {};

// In process, through a reporter and a folder of the caller's: the program's
// console text, its files, and figures that give its answer line.
TEST_P(CoderCall, PrintsAndWritesWhatTheProgramDoes) {
    const Case c = GetParam();
    WorkDir dir;
    const std::vector<int> pixels = testing_support::SmoothImage(c.P, c.Q);
    testing_support::WritePgm(dir / "in.pgm", c.P, c.Q, pixels);

    const testing_support::RunResult program = testing_support::RunProgram(
        mojette::CoderName(c.coder), testing_support::ProgramArguments(c, dir / "in.pgm"), dir.path());
    ASSERT_EQ(program.status, 0) << program.output;

    ASSERT_EQ(std::system(("mkdir " + dir / "mine").c_str()), 0);
    Captured console;
    const Outputs outputs{Reporter(console.file()), FileSink::Under(dir / "mine/")};
    const CoderRequest request{c.coder, c.P, c.Q, c.N, c.modeOrRounds};
    const CoderResult r = mojette::RunCoder(request, (dir / "in.pgm").c_str(), outputs);

    EXPECT_EQ(WithoutTiming(console.text()), WithoutTiming(program.output));
    EXPECT_EQ(FilesIn(dir / "mine"), FilesIn(dir / "output"));
    EXPECT_NE(program.output.find(AnswerLine(c, r)), std::string::npos) << AnswerLine(c, r);
    EXPECT_EQ(Count(program.output, "Number of data points"), static_cast<long>(r.entropies.size()));
    EXPECT_EQ(r.pixels, static_cast<long>(c.P) * c.Q);
    EXPECT_DOUBLE_EQ(r.binsPerPixel, static_cast<double>(r.bins) / static_cast<double>(r.pixels));
    EXPECT_EQ(r.checksRebuild, c.coder == Coder::ctxcodec);
    EXPECT_EQ(r.rebuilt, c.coder == Coder::ctxcodec);
}

// Pixels in memory and no outputs at all: the same figures, nothing printed
// and no file written anywhere.
TEST_P(CoderCall, SilentRunOfPixelsGivesTheSameFigures) {
    const Case c = GetParam();
    WorkDir dir;
    const std::vector<int> pixels = testing_support::SmoothImage(c.P, c.Q);
    testing_support::WritePgm(dir / "in.pgm", c.P, c.Q, pixels);
    const CoderRequest request{c.coder, c.P, c.Q, c.N, c.modeOrRounds};
    Captured console;
    const CoderResult fromFile =
        mojette::RunCoder(request, (dir / "in.pgm").c_str(), {Reporter(console.file()), FileSink::None()});

    const testing_support::CallResult silent = testing_support::CaptureCall([&] {
        const CoderResult r = mojette::RunCoder(request, {pixels.data(), c.P, c.Q}, Outputs::Silent());
        EXPECT_EQ(r.codedBits, fromFile.codedBits);
        EXPECT_EQ(r.imageBits, fromFile.imageBits);
        EXPECT_EQ(r.bins, fromFile.bins);
        EXPECT_EQ(r.entropies.size(), fromFile.entropies.size());
        EXPECT_EQ(r.rebuilt, fromFile.rebuilt);
        // The figures never depend on the threads.
        for (int threads : {1, 3}) {
            CoderRequest on = request;
            on.threads = threads;
            EXPECT_EQ(mojette::RunCoder(on, {pixels.data(), c.P, c.Q}, Outputs::Silent()).codedBits, r.codedBits);
        }
    });
    EXPECT_EQ(silent.printed, "");
    EXPECT_EQ(silent.error, "");
    EXPECT_TRUE(FilesIn(dir / "output").empty());
}

// Every coder in every mode, from the registry's list; and a portrait image
// that ctxcodec codes on its side.
std::vector<Case> Cases() {
    std::vector<Case> cases = testing_support::FinishingRunsInEveryMode();
    cases.push_back({Coder::ctxcodec, 9, 14, 3, 3});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryCoder, CoderCall, testing::ValuesIn(Cases()), CaseName);

// A run outside a coder's limits ends in FatalError with the program's
// message; an image of another size than P by Q is refused before coding.
TEST(CoderCallRefusals, ThrowTheProgramsMessage) {
    const std::vector<int> pixels = testing_support::SmoothImage(12, 10);
    const mojette::ImageView view{pixels.data(), 12, 10};
    struct Refusal {
        CoderRequest request;
        const char* message;
    };
    const Refusal refusals[] = {
        {{Coder::gapcode, 12, 10, 10, 1}, "ERROR: number of projections N = 10 is outside"},
        {{Coder::ctxcodec, 12, 10, 4, 21}, "ERROR: number of rounds 21 is outside the allowed range 1 to 20.\n"},
        {{Coder::gapcode, 11, 10, 4, 1}, "ERROR: the image is 12 x 10 pixels; P = 11 and Q = 10"},
        {{Coder::ctxrounds, 12, 11, 4, 1}, "ERROR: the image is 12 x 10 pixels; P = 12 and Q = 11"},
    };
    for (const Refusal& r : refusals) {
        const std::string message =
            testing_support::FatalMessage([&] { mojette::RunCoder(r.request, view, Outputs::Silent()); });
        EXPECT_EQ(message.rfind(r.message, 0), 0u) << message;
    }
}

TEST(CoderNames, RoundTripEveryName) {
    for (Coder c : mojette::AllCoders()) {
        Coder back;
        ASSERT_TRUE(mojette::CoderFromName(mojette::CoderName(c), &back));
        EXPECT_EQ(back, c);
    }
    Coder none;
    EXPECT_FALSE(mojette::CoderFromName("jpeg", &none));
}

// A coder registered from outside the list is found by its name, runs
// through the same call, and its name cannot be taken twice.
TEST(CoderRegistry, TakesACoderFromOutside) {
    const std::size_t before = mojette::AllCoders().size();
    Coder gap;
    ASSERT_TRUE(mojette::CoderFromName("gapcode", &gap));
    // gapcode's run under another name, its result marked as this entry's.
    const mojette::CoderEntry entry{
        "gapcode-outside", &mojette::HelpOf(gap), false,
        [](const CoderRequest& r, const mojette::ImageSource& source, const Outputs& out) {
            CoderRequest asGap = r;
            mojette::CoderFromName("gapcode", &asGap.coder);
            CoderResult result = mojette::RunCoder(asGap, source.path(), out);
            result.extra = 42;
            return result;
        },
        [](int, char**) { return 7; }};
    const Coder added = mojette::RegisterCoder(entry);
    EXPECT_EQ(mojette::AllCoders().size(), before + 1);
    EXPECT_EQ(mojette::AllCoders().back(), added);
    Coder found;
    ASSERT_TRUE(mojette::CoderFromName("gapcode-outside", &found));
    EXPECT_EQ(found, added);
    EXPECT_FALSE(mojette::TakesRounds(added));
    EXPECT_EQ(mojette::CoderMain("gapcode-outside", 0, nullptr), 7);

    WorkDir dir;
    testing_support::WritePgm(dir / "in.pgm", 12, 10, testing_support::SmoothImage(12, 10));
    const CoderResult outside =
        mojette::RunCoder({added, 12, 10, 4, 1}, (dir / "in.pgm").c_str(), Outputs::Silent());
    const CoderResult inside = mojette::RunCoder({gap, 12, 10, 4, 1}, (dir / "in.pgm").c_str(), Outputs::Silent());
    EXPECT_EQ(outside.extra, 42);
    EXPECT_EQ(outside.codedBits, inside.codedBits);

    const std::string twice = testing_support::FatalMessage([&] { mojette::RegisterCoder(entry); });
    EXPECT_EQ(twice, "ERROR: a coder named gapcode-outside is registered already.\n");
    EXPECT_EQ(mojette::AllCoders().size(), before + 1);
}

}  // namespace
