// mojette-encode and mojette-decode as separate processes: the decoder,
// reading nothing but the coded file, writes the encoder's input exactly;
// both follow the usual command-line conventions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/fatal.hpp"
#include "lib/image/pgm_file.hpp"
#include "tests/codec/images.hpp"
#include "tests/support/support.hpp"

#if MOJETTE_PNG_INPUT
#include "input/image_input.hpp"
#endif

namespace {

using codec_testing::TestImage;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::WorkDir;

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

ProgramRun RunIn(const WorkDir& dir, const std::string& program, const std::vector<std::string>& args) {
    // Appended piece by piece: g++ 12 sees a false overlap in "text" + string.
    std::string command = "cd ";
    command += Quote(dir.path());
    command += " && ";
    command += Quote(std::string(MOJETTE_BIN_DIR) + "/" + program);
    for (const std::string& a : args) {
        command += ' ';
        command += Quote(a);
    }
    command += " >stdout.txt 2>stderr.txt </dev/null";
    const int status = std::system(command.c_str());
    ProgramRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(dir / "stdout.txt");
    run.err = ReadFile(dir / "stderr.txt");
    return run;
}

std::vector<int> ReadImage(const std::string& path, long count) {
    std::vector<int> pixels(static_cast<std::size_t>(count));
    ReadPGM(path.c_str(), pixels.data(), count, Reporter::Silent());
    return pixels;
}

void WriteImage(const WorkDir& dir, const std::string& name, const TestImage& image, bool binary) {
    testing_support::WritePgm(dir / name, image.width, image.height, image.pixels, binary, image.maxval);
}

TEST(MojetteEncodeDecode, DecoderRebuildsTheInputForEveryNAndRoundsThatCtxcodecAccepts) {
    const WorkDir dir;
    const std::vector<TestImage> images = {codec_testing::CameraCrop(100, 120, 24, 16),
                                           codec_testing::CameraCrop(400, 350, 15, 26),
                                           {"noise 16x16", 16, 16, testing_support::NoiseImage(16, 16, 5)}};
    int decoded = 0;
    for (int N = 2; N <= 12; ++N) {
        for (int rounds = 1; rounds <= 5; ++rounds) {
            const TestImage& image = images[(N + rounds) % images.size()];
            const std::string where = image.name + ", N = " + std::to_string(N) + ", " + std::to_string(rounds) + " rounds";
            WriteImage(dir, "in.pgm", image, N % 2 == 0);
            std::remove((dir / "out.mjc").c_str());
            const ProgramRun encode = RunIn(dir, "mojette-encode", {"in.pgm", "out.mjc", "-n", std::to_string(N), "-r", std::to_string(rounds)});
            if (encode.status != 0) {
                // ctxcodec's one refusal here: a later round larger than the first.
                EXPECT_EQ(encode.status, 1) << where;
                EXPECT_NE(encode.err.find("use fewer rounds"), std::string::npos) << where << ": " << encode.err;
                EXPECT_FALSE(FileExists(dir / "out.mjc")) << where;
                continue;
            }
            EXPECT_EQ(encode.out + encode.err, "") << where;
            const ProgramRun decode = RunIn(dir, "mojette-decode", {"out.mjc", "out.pgm"});
            ASSERT_EQ(decode.status, 0) << where << ": " << decode.err;
            EXPECT_EQ(decode.out + decode.err, "") << where;
            EXPECT_EQ(ReadImage(dir / "out.pgm", static_cast<long>(image.pixels.size())), image.pixels) << where;
            EXPECT_EQ(ReadFile(dir / "out.pgm").substr(0, 3), "P5\n") << where;
            ++decoded;
        }
    }
    // Most of the sweep decodes; ctxcodec refuses only some of the later rounds.
    EXPECT_GE(decoded, 30);
}

TEST(MojetteEncodeDecode, VerbosePrintsTheFiguresAndTheRatioToTheEstimate) {
    const WorkDir dir;
    WriteImage(dir, "in.pgm", codec_testing::CameraCrop(200, 200, 64, 48), true);
    const ProgramRun encode = RunIn(dir, "mojette-encode", {"-v", "in.pgm", "out.mjc", "-n", "4"});
    ASSERT_EQ(encode.status, 0) << encode.err;
    EXPECT_EQ(encode.err, "");
    for (const char* line : {"image     64 x 48, maximum value 255, N = 4, 2 rounds\n", "\nstream    ", "\nestimate  ",
                             " of the estimate\n", "\ntime      "})
        EXPECT_NE(encode.out.find(line), std::string::npos) << line << " in\n" << encode.out;
    const std::string size = std::to_string(ReadFile(dir / "out.mjc").size());
    EXPECT_NE(encode.out.find("file      " + size + " bytes"), std::string::npos) << encode.out;
    const ProgramRun decode = RunIn(dir, "mojette-decode", {"out.mjc", "out.pgm", "-v"});
    ASSERT_EQ(decode.status, 0) << decode.err;
    // The decoder finds the same figures in the file alone.
    const auto figures = [](const std::string& out) { return out.substr(out.find("\nstream"), out.find("\ntime") - out.find("\nstream")); };
    EXPECT_EQ(figures(decode.out), figures(encode.out)) << decode.out;
    EXPECT_EQ(decode.out.rfind("image     64 x 48, maximum value 255\n", 0), 0u) << decode.out;
}

TEST(MojetteEncodeDecode, HelpAndVersionGoToStandardOutputWithStatus0) {
    const WorkDir dir;
    struct Case {
        const char* program;
        const char* option;
        const char* start;
    };
    const Case cases[] = {
        {"mojette-encode", "--help", "Usage: mojette-encode IMAGE OUT.mjc [-n N] [-r ROUNDS] [-v]\n"},
        {"mojette-decode", "--help", "Usage: mojette-decode IN.mjc OUT.pgm [-v]\n"},
        {"mojette-encode", "--version", "mojette-encode 0.1.0 (coded file format version 2)\n"},
        {"mojette-decode", "--version", "mojette-decode 0.1.0 (coded file format version 2)\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunIn(dir, c.program, {c.option});
        EXPECT_EQ(run.status, 0) << c.program << " " << c.option;
        EXPECT_EQ(run.out.rfind(c.start, 0), 0u) << c.program << " " << c.option << ":\n" << run.out;
        EXPECT_EQ(run.err, "") << c.program << " " << c.option;
    }
}

TEST(MojetteEncodeDecode, ErrorsAreOneLineOnStandardErrorWithStatus1AndNoFile) {
    const WorkDir dir;
    WriteImage(dir, "in.pgm", codec_testing::CameraCrop(0, 0, 20, 16), false);
    testing_support::WritePgm(dir / "deep.pgm", 20, 16, testing_support::SmoothImage(20, 16), true, 1000);
    testing_support::WriteFile(dir / "huge.pgm", "P5\n30000 30000\n255\n" + std::string(100, 'x'));
    testing_support::WriteFile(dir / "colour.ppm", "P3\n2 2\n255\n1 2 3 4 5 6 7 8 9 10 11 12\n");
    testing_support::WriteFile(dir / "text.mjc", "this is not a coded image, only some text of more than 48 bytes.");
    ASSERT_EQ(RunIn(dir, "mojette-encode", {"in.pgm", "good.mjc"}).status, 0);
    const std::string good = ReadFile(dir / "good.mjc");
    testing_support::WriteFile(dir / "cut.mjc", good.substr(0, good.size() - 3));
    std::string flipped = good;
    flipped[60] = static_cast<char>(flipped[60] ^ 0x10);
    testing_support::WriteFile(dir / "flipped.mjc", flipped);
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {"mojette-encode", {}, "mojette-encode: ERROR: two file names are needed.\nUsage: mojette-encode"},
        {"mojette-encode", {"in.pgm", "out.file", "-q"}, "mojette-encode: ERROR: unknown option -q.\n"},
        {"mojette-encode", {"in.pgm", "out.file", "-n", "8x"}, "option -n takes a whole number, not \"8x\""},
        {"mojette-encode", {"in.pgm", "out.file", "-r"}, "option -r needs a value"},
        {"mojette-encode", {"missing.pgm", "out.file"}, "mojette-encode: ERROR: missing.pgm could not be opened"},
        {"mojette-encode", {"colour.ppm", "out.file"}, "colour.ppm is a colour image"},
        {"mojette-encode", {"deep.pgm", "out.file"}, "deep.pgm has maximum value 1000"},
        {"mojette-encode", {"huge.pgm", "out.file"}, "huge.pgm holds 119 bytes, too few for the samples"},
        {"mojette-encode", {"in.pgm", "out.file", "-n", "16"}, "mojette-encode: ERROR: "},
        {"mojette-encode", {"in.pgm", "out.file", "-r", "0"}, "rounds 0 is outside"},
        {"mojette-encode", {"in.pgm", "no-such-folder/out.file"}, "no-such-folder/out.file could not be created"},
        {"mojette-decode", {"good.mjc"}, "mojette-decode: ERROR: two file names are needed.\nUsage: mojette-decode"},
        {"mojette-decode", {"good.mjc", "out.file", "-n", "3"}, "unknown option -n"},
        {"mojette-decode", {"missing.mjc", "out.file"}, "missing.mjc could not be opened"},
        {"mojette-decode", {"text.mjc", "out.file"}, "mojette-decode: ERROR: the file is not a Mojette coded image"},
        {"mojette-decode", {"cut.mjc", "out.file"}, "(the file is cut short)"},
        {"mojette-decode", {"flipped.mjc", "out.file"}, "coded bytes are damaged"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunIn(dir, c.program, c.args);
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.message << " in\n" << run.err;
        EXPECT_EQ(run.out, "") << c.message;
        EXPECT_FALSE(FileExists(dir / "out.file")) << c.message;
    }
}

#if MOJETTE_PNG_INPUT
// A PNG image is coded as the experiment runner reads it: the decoded PGM
// holds the same grey levels.
TEST(MojetteEncodeDecode, CodesAPngImageAsTheRunnerReadsIt) {
    WorkDir dir;
    const std::string png = std::string(MOJETTE_SOURCE_DIR) + "/data/shapes.png";
    ASSERT_EQ(RunIn(dir, "mojette-encode", {png, "shapes.mjc"}).status, 0);
    const ProgramRun decoded = RunIn(dir, "mojette-decode", {"shapes.mjc", "shapes.pgm"});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    const InputImage input = ReadInputImage(png);
    EXPECT_EQ(ReadImage(dir / "shapes.pgm", static_cast<long>(input.pixels.size())), input.pixels);
}
#endif

}  // namespace
