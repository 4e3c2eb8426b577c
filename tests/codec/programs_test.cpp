// mojette-encode and mojette-decode as separate processes: the decoder,
// reading nothing but the coded file, writes the encoder's input exactly;
// both follow the usual command-line conventions.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "codec/container.hpp"
#include "codec/stream_coder.hpp"
#include "codec/stream_layout.hpp"
#include "lib/fatal.hpp"
#include "lib/image/pgm_file.hpp"
#include "tests/codec/images.hpp"
#include "tests/support/support.hpp"

#if MOJETTE_PNG_INPUT
#include <png.h>

#include "input/image_input.hpp"
#endif

namespace {

using codec_testing::TestImage;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::WorkDir;

// What one run left behind. A program ended by a signal has status -1, so a crash cannot pass for
// the status 1 of a refusal.
struct ProgramRun {
    int status = -1;
    std::string out, err;
    // Whole megabytes, rounded down: 204799 kB counts as 199. It stays 0 when the program was not
    // seen under its own name.
    long peakMegabytes = 0;  // the most memory the program held, as last seen
};

// How a program is run: its standard input from a file or from a shell
// command's output, and a limit on the size of the files it writes.
struct RunOptions {
    // An empty input, so a program that reads its standard input meets the end at once instead of
    // waiting for a terminal.
    std::string input = "/dev/null";
    // Goes into the command unquoted, so that it may hold pipes, braces and options; input is then
    // left unused.
    std::string piped;  // when given, a shell command whose output is the standard input
    // In bytes; 0 leaves the limit as the test process has it.
    long fileSizeLimit = 0;
};

// Makes one shell word of the text. Inside single quotes the shell takes each character as it
// stands, except the quote itself, which has to close the word, stand escaped and open it again:
// it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Builds one shell line, runs it in a child and looks at the child's memory until it ends. Names
// in args are relative to dir, as the line starts with cd. Output goes through stdout.txt and
// stderr.txt in dir, which the next run overwrites, so it is copied into the result before
// returning.
ProgramRun RunIn(const WorkDir& dir, const std::string& program, const std::vector<std::string>& args,
                 const RunOptions& options = {}) {
    // Appended piece by piece: g++ 12 sees a false overlap in "text" + string.
    std::string command = "cd ";
    command += Quote(dir.path());
    command += " && ";
    if (!options.piped.empty()) {
        command += options.piped;
        command += " | ";
    }
    // With exec the program takes over the shell's process, so the pid polled below is the
    // program's own and /proc shows its memory. Behind a pipe that pid may stay the shell's; the
    // piped runs therefore check no peak.
    command += "exec ";
    command += Quote(std::string(MOJETTE_BIN_DIR) + "/" + program);
    for (const std::string& a : args) {
        command += ' ';
        command += Quote(a);
    }
    command += " >stdout.txt 2>stderr.txt";
    if (options.piped.empty()) {
        command += " <";
        command += Quote(options.input);
    }
    // The command is complete before the fork, which leaves the child with little to do but set
    // its limit and start the shell.
    const pid_t child = fork();
    if (child == 0) {
        if (options.fileSizeLimit > 0) {
            // The soft and the hard limit are the same, and both pass through exec to the program.
            // A write beyond the limit raises SIGXFSZ, which by default ends the process, so the
            // status 1 and "File too large" the tests ask for also need a program that does not
            // die of that signal.
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached when the shell could not be started. _exit skips the exit handlers and stream
        // buffers copied from the test process, which exit would run and flush a second time; 127
        // is the shell's own status for a command not found.
        _exit(127);
    }
    // The child's own peak would count the copy of this process it started
    // as, so the program's is read from /proc while it runs: its high-water
    // mark only grows, and a program that takes much memory does not end
    // within the millisecond between two looks.
    int status = 0;
    long peakKilobytes = 0;
    // The kernel keeps 15 characters of a process's name. "mojette-encode" has 14 and is
    // unchanged; a longer name would match no Name line if it were not cut here.
    const std::string name = program.substr(0, 15);  // as the kernel keeps it
    // waitpid gives 0 while the child runs. The call that finds it ended also fills in status and
    // releases the process, so there is no second wait after the loop.
    while (waitpid(child, &status, WNOHANG) == 0) {
        std::ifstream report("/proc/" + std::to_string(child) + "/status");
        std::string line;
        bool running = false;
        while (std::getline(report, line)) {
            // Until exec has happened the report is that of the test's copy or of the shell, and
            // its memory must not count. Name stands above VmHWM in the report, so one pass over
            // the lines is enough.
            if (line == "Name:\t" + name) running = true;
            if (running && line.rfind("VmHWM:", 0) == 0) peakKilobytes = std::max(peakKilobytes, std::atol(line.c_str() + 6));
        }
        // A pause of one millisecond, so that the polling does not take a processor from the
        // program it watches.
        usleep(1000);
    }
    ProgramRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakMegabytes = peakKilobytes / 1024;
    run.out = ReadFile(dir / "stdout.txt");
    run.err = ReadFile(dir / "stderr.txt");
    return run;
}

// The caller gives the number of pixels it expects, which is also the size of the buffer handed to
// ReadPGM.
std::vector<int> ReadImage(const std::string& path, long count) {
    std::vector<int> pixels(static_cast<std::size_t>(count));
    ReadPGM(path.c_str(), pixels.data(), count, LineSink::Silent());
    return pixels;
}

void WriteImage(const WorkDir& dir, const std::string& name, const TestImage& image, bool binary) {
    testing_support::WritePgm(dir / name, image.width, image.height, image.pixels, binary, image.maxval);
}

// Eleven values of N by five numbers of rounds make 55 pairs. For each the encoder either writes a
// file that decodes to the input or refuses with its one permitted reason and leaves no file.
TEST(MojetteEncodeDecode, DecoderRebuildsTheInputForEveryNAndRoundsThatCtxcodecAccepts) {
    const WorkDir dir;
    const std::vector<TestImage> images = {codec_testing::CameraCrop(100, 120, 24, 16),
                                           codec_testing::CameraCrop(400, 350, 15, 26),
                                           {"noise 16x16", 16, 16, testing_support::NoiseImage(16, 16, 5)}};
    // Counted because refusals are accepted one by one: without the lower bound at the end, an
    // encoder that refused all 55 pairs would pass.
    int decoded = 0;
    for (int N = 2; N <= 12; ++N) {
        for (int rounds = 1; rounds <= 5; ++rounds) {
            // Consecutive rounds take consecutive images, so the five rounds of an N meet all
            // three. N = 2 with 1 round gives 3 % 3 = 0, the 24x16 crop; 2 rounds give 1, the
            // portrait.
            const TestImage& image = images[(N + rounds) % images.size()];
            const std::string where = image.name + ", N = " + std::to_string(N) + ", " + std::to_string(rounds) + " rounds";
            WriteImage(dir, "in.pgm", image, N % 2 == 0);
            // Taken away first, as the name is shared by the whole sweep: a file left by the pair
            // before would look like one written by a refusing run.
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
            // Grey levels are compared and not file bytes: half the inputs are written in the
            // other PGM form, while the decoder's output must begin with P5 whatever the input
            // was.
            EXPECT_EQ(ReadImage(dir / "out.pgm", static_cast<long>(image.pixels.size())), image.pixels) << where;
            EXPECT_EQ(ReadFile(dir / "out.pgm").substr(0, 3), "P5\n") << where;
            ++decoded;
        }
    }
    // Most of the sweep decodes; ctxcodec refuses only some of the later rounds.
    EXPECT_GE(decoded, 30);
}

// A sample of the single-pass coders' files through the two programs, each
// in its own process: the decoder needs no option, the file names the coder.
TEST(MojetteEncodeDecode, SinglePassFilesDecodeWithNoOption) {
    // One 40x30 picture serves the round trips and the refusals after them. The decoder is given
    // two file names and nothing else, so coder, mode and N have to come from the file.
    const WorkDir dir;
    struct Case {
        const char* coder;
        const char* mode;
        int N;
    };
    // Seven coders in ten settings. stcode in INTER mode is here with N = 2, which its condition
    // on P and the p_i accepts at this width; N = 5 at the same width is among the refusals below.
    const Case cases[] = {{"gapcode", "inter", 2}, {"caliccode", "intra", 5}, {"lococode", "inter", 8},
                          {"stcode", "intra", 3},  {"stdcode", "intra", 6},   {"dpcm3code", "inter", 4},
                          {"ctxcode", "inter", 5}, {"ctxcode", "intra", 2}, {"stcode", "inter", 2},
                          {"caliccode", "inter", 4}};
    const TestImage image = codec_testing::CameraCrop(300, 100, 40, 30);
    WriteImage(dir, "in.pgm", image, true);
    for (const Case& c : cases) {
        const std::string where = std::string(c.coder) + " " + c.mode + " N = " + std::to_string(c.N);
        const ProgramRun encode = RunIn(dir, "mojette-encode",
                                        {"in.pgm", "out.mjc", "--coder", c.coder, "--mode", c.mode, "-n", std::to_string(c.N)});
        ASSERT_EQ(encode.status, 0) << where << ": " << encode.err;
        EXPECT_EQ(encode.out + encode.err, "") << where;
        const ProgramRun decode = RunIn(dir, "mojette-decode", {"out.mjc", "out.pgm"});
        ASSERT_EQ(decode.status, 0) << where << ": " << decode.err;
        EXPECT_EQ(decode.out + decode.err, "") << where;
        EXPECT_EQ(ReadImage(dir / "out.pgm", static_cast<long>(image.pixels.size())), image.pixels) << where;
    }
    // The coder's options refused with one line each, and no file.
    struct Refusal {
        // These follow the two file names on the command line.
        std::vector<std::string> args;
        // Compared as the start of standard error, which lets the stcode and the caliccode -n 2
        // messages stop before the rest of their line.
        const char* message;
    };
    const Refusal refusals[] = {
        {{"--coder", "avgcode"}, "mojette-encode: ERROR: --coder avgcode is not a coder that writes a file: auto, "
                                 "ctxcodec, gapcode, caliccode, dpcm3code, lococode, lococode2, stcode, stdcode, ctxcode, "
                                 "ctxrounds, ctxrounds2 or peel.\n"},
        {{"--coder", "ctxrounds", "--mode", "inter"},
         "mojette-encode: ERROR: --mode is a single-pass coder's; ctxrounds codes INTER only.\n"},
        {{"--coder", "peel", "--mode", "intra"},
         "mojette-encode: ERROR: --mode and -r are not the peel order's: it takes -n alone.\n"},
        {{"--coder", "peel", "-n", "65"},
         "mojette-encode: ERROR: number of projections N = 65 is outside the peel order's 1 to 64.\n"},
        {{"--coder", "peel", "--band-rows", "0"}, "mojette-encode: ERROR: --band-rows takes 1 row or more, not 0.\n"},
        {{"--coder", "lococode", "--band-rows", "8"},
         "mojette-encode: ERROR: --band-rows is the peel order's; lococode codes no bands.\n"},
        {{"--coder", "gapcode", "--mode", "both"}, "mojette-encode: ERROR: --mode takes intra or inter, not \"both\".\n"},
        {{"--coder", "ctxcodec", "--mode", "intra"},
         "mojette-encode: ERROR: --mode is a single-pass coder's; ctxcodec codes INTER only.\n"},
        {{"--mode", "inter", "-r", "2"}, "mojette-encode: ERROR: --mode names a single-pass coder's mode and -r "
                                         "ctxcodec's rounds: give one of them.\n"},
        {{"--coder", "gapcode", "-r", "2"}, "mojette-encode: ERROR: -r is ctxcodec's; gapcode codes in one pass.\n"},
        {{"--coder", "stcode", "--mode", "inter", "-n", "5"},
         "mojette-encode: ERROR: stcode codes INTER only when P mod p_(i+1) <= P mod p_i"},
        {{"--coder", "caliccode", "-n", "2"}, "mojette-encode: ERROR: number of projections N = 2 is outside"},
    };
    for (const Refusal& r : refusals) {
        // Removed before each run, so that a file found afterwards can only be this run's.
        std::remove((dir / "bad.mjc").c_str());
        std::vector<std::string> args = {"in.pgm", "bad.mjc"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        const ProgramRun run = RunIn(dir, "mojette-encode", args);
        EXPECT_EQ(run.status, 1) << r.message;
        // rfind with position 0 looks at the start of the text alone, so the result 0 means that
        // the text begins with the message.
        EXPECT_EQ(run.err.rfind(r.message, 0), 0u) << run.err;
        // The first line break is also the last character, hence exactly one line. Empty text
        // would satisfy this as well, because npos equals 0 - 1 in unsigned arithmetic, so the
        // check of the start above is needed with it.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_FALSE(FileExists(dir / "bad.mjc")) << r.message;
    }
}

// The multi-round coders' files through the two programs, a portrait image
// over three rounds; -v states the program's own figure beside the file.
TEST(MojetteEncodeDecode, CtxroundsFilesDecodeWithNoOption) {
    // The image is taller than wide, 30 x 44, and the three rounds are asked for by -r, unlike the
    // two rounds that the verbose ctxcodec test gets without it.
    const WorkDir dir;
    const TestImage image = codec_testing::CameraCrop(300, 100, 30, 44);
    WriteImage(dir, "in.pgm", image, true);
    for (const std::string coder : {"ctxrounds", "ctxrounds2"}) {
        const ProgramRun encode =
            RunIn(dir, "mojette-encode", {"in.pgm", "out.mjc", "--coder", coder, "-n", "3", "-r", "3", "-v"});
        ASSERT_EQ(encode.status, 0) << encode.err;
        EXPECT_EQ(encode.err, "");
        EXPECT_NE(encode.out.find("image     30 x 44, maximum value 255, " + coder + ", N = 3, 3 rounds\n"),
                  std::string::npos)
            << encode.out;
        // The apostrophe ends the name, so the text sought for ctxrounds is not found in a line
        // about ctxrounds2.
        EXPECT_NE(encode.out.find("(" + coder + "'"), std::string::npos) << encode.out;
        const ProgramRun decode = RunIn(dir, "mojette-decode", {"out.mjc", "out.pgm"});
        ASSERT_EQ(decode.status, 0) << decode.err;
        EXPECT_EQ(decode.out + decode.err, "");
        EXPECT_EQ(ReadImage(dir / "out.pgm", static_cast<long>(image.pixels.size())), image.pixels) << coder;
    }
}

// The peel order with and without -n and --band-rows, of a single row too;
// -v names it and its bands.
TEST(MojetteEncodeDecode, PeelOrderFilesDecodeWithNoOption) {
    // Ten runs, five settings on two images. The expected first line is worked out here from the
    // image's height and the rows asked for, and must match to the letter.
    const WorkDir dir;
    // The second picture is a single row of 23 pixels, where whatever is asked for comes down to
    // one band of one row.
    const TestImage images[] = {codec_testing::CameraCrop(300, 100, 40, 30), codec_testing::CameraCrop(10, 10, 23, 1)};
    const struct {
        std::vector<std::string> options;
        // The N that the output must state; the settings without -n expect 2, the encoder's own
        // choice.
        const char* N;
        // The setting with 999 rows has 0 here too, as more rows than the image has also make one
        // band.
        int bandRows;  // 0: one band of the whole height
    } settings[] = {{{}, "2", 0}, {{"-n", "1"}, "1", 0}, {{"-n", "7", "--band-rows", "7"}, "7", 7},
                    {{"--band-rows", "1"}, "2", 1}, {{"--band-rows", "999"}, "2", 0}};
    for (const TestImage& image : images) {
        WriteImage(dir, "in.pgm", image, true);
        for (const auto& s : settings) {
            std::string where = image.name;
            for (const std::string& o : s.options) where += " " + o;
            std::vector<std::string> args = {"in.pgm", "out.mjc", "--coder", "peel", "-v"};
            args.insert(args.end(), s.options.begin(), s.options.end());
            const ProgramRun encode = RunIn(dir, "mojette-encode", args);
            ASSERT_EQ(encode.status, 0) << where << ": " << encode.err;
            // A band cannot be taller than the image: 7 rows stay 7 for the height of 30 but
            // become 1 for the single row.
            const int rows = std::min(s.bandRows > 0 ? s.bandRows : image.height, image.height);
            // Rounded up, since the last band may be shorter: 30 rows in bands of 7 give (30 + 6)
            // / 7 = 5 bands, the last of 2 rows.
            const int bands = (image.height + rows - 1) / rows;
            // The words follow their numbers separately, as in "30 bands of 1 row" and "1 band of
            // 30 rows".
            const std::string line = "image     " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                                     ", maximum value 255, peel order, N = " + s.N + ", " + std::to_string(bands) +
                                     (bands == 1 ? " band" : " bands") + " of " + std::to_string(rows) +
                                     (rows == 1 ? " row" : " rows") + "\n";
            EXPECT_EQ(encode.out.rfind(line, 0), 0u) << where << ":\n" << encode.out;
            const ProgramRun decode = RunIn(dir, "mojette-decode", {"out.mjc", "out.pgm"});
            ASSERT_EQ(decode.status, 0) << where << ": " << decode.err;
            EXPECT_EQ(decode.out + decode.err, "") << where;
            EXPECT_EQ(ReadImage(dir / "out.pgm", static_cast<long>(image.pixels.size())), image.pixels) << where;
        }
    }
}

// With no option the encoder takes any image the peel order codes, those
// too small for every projection coder among them.
TEST(MojetteEncodeDecode, TheDefaultCodesImagesTooSmallForTheProjectionCoders) {
    // The encoder gets two names and no -n, --coder or --mode, so it has to settle on something
    // that can hold these sizes instead of refusing them.
    const WorkDir dir;
    // CameraCrop takes x, y, width and height: a row of 23 pixels, a column of 5 and a square of 2
    // by 2.
    const TestImage images[] = {codec_testing::CameraCrop(10, 10, 23, 1), codec_testing::CameraCrop(10, 10, 1, 5),
                                codec_testing::CameraCrop(10, 10, 2, 2)};
    for (const TestImage& image : images) {
        WriteImage(dir, "in.pgm", image, true);
        const ProgramRun encode = RunIn(dir, "mojette-encode", {"in.pgm", "out.mjc"});
        ASSERT_EQ(encode.status, 0) << image.name << ": " << encode.err;
        EXPECT_EQ(encode.out + encode.err, "") << image.name;
        const ProgramRun decode = RunIn(dir, "mojette-decode", {"out.mjc", "out.pgm"});
        ASSERT_EQ(decode.status, 0) << image.name << ": " << decode.err;
        EXPECT_EQ(ReadImage(dir / "out.pgm", static_cast<long>(image.pixels.size())), image.pixels) << image.name;
    }
}

// The printed figures are checked for being there and for agreeing with the file on disk and with
// the decoder's, not for their values, except the size in bytes.
TEST(MojetteEncodeDecode, VerbosePrintsTheFiguresAndTheRatioToTheEstimate) {
    const WorkDir dir;
    WriteImage(dir, "in.pgm", codec_testing::CameraCrop(200, 200, 64, 48), true);
    // No -r is given, so the 2 rounds expected in the first line are the encoder's default. The -v
    // stands before the file names here and after them in the decoder's run, which tries both
    // places.
    const ProgramRun encode = RunIn(dir, "mojette-encode", {"-v", "in.pgm", "out.mjc", "--coder", "ctxcodec", "-n", "4"});
    ASSERT_EQ(encode.status, 0) << encode.err;
    EXPECT_EQ(encode.err, "");
    for (const char* line : {"image     64 x 48, maximum value 255, N = 4, 2 rounds\n", "\nstream    ", "\nestimate  ",
                             " of the estimate\n", "\ntime      "})
        EXPECT_NE(encode.out.find(line), std::string::npos) << line << " in\n" << encode.out;
    // The size is taken from the disk, so the printed number has to count the header as well as
    // the coded bytes.
    const std::string size = std::to_string(ReadFile(dir / "out.mjc").size());
    EXPECT_NE(encode.out.find("file      " + size + " bytes"), std::string::npos) << encode.out;
    const ProgramRun decode = RunIn(dir, "mojette-decode", {"out.mjc", "out.pgm", "-v"});
    ASSERT_EQ(decode.status, 0) << decode.err;
    // The decoder finds the same figures in the file alone.
    const auto figures = [](const std::string& out) { return out.substr(out.find("\nstream"), out.find("\ntime") - out.find("\nstream")); };
    // The part compared runs from the stream line up to the time line. The image line is left out
    // because the decoder's does not state N and rounds, the time line because it differs from run
    // to run.
    EXPECT_EQ(figures(decode.out), figures(encode.out)) << decode.out;
    EXPECT_EQ(decode.out.rfind("image     64 x 48, maximum value 255\n", 0), 0u) << decode.out;
}

// Either option is enough alone: no file names are given, which in an ordinary run is an error
// with status 1.
TEST(MojetteEncodeDecode, HelpAndVersionGoToStandardOutputWithStatus0) {
    const WorkDir dir;
    struct Case {
        const char* program;
        const char* option;
        // The beginning of standard output; the help text may go on after it.
        const char* start;
    };
    // The texts are held to the letter, so a new option in the usage line, a new program version
    // or a new file format version has to be entered here too.
    const Case cases[] = {
        {"mojette-encode", "--help",
         "Usage: mojette-encode IMAGE OUT.mjc [--coder NAME] [--mode intra|inter] [-n N] [-r ROUNDS]\n"
         "                      [--band-rows ROWS] [-v]\n"},
        {"mojette-decode", "--help", "Usage: mojette-decode IN.mjc OUT.pgm [-v]\n"},
        {"mojette-encode", "--version", "mojette-encode 0.1.0 (coded file format version 4)\n"},
        {"mojette-decode", "--version", "mojette-decode 0.1.0 (coded file format version 4)\n"},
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
    // The 16 rows put -n 16 outside ctxcodec's range, which ends at Q - 1 = 15.
    WriteImage(dir, "in.pgm", codec_testing::CameraCrop(0, 0, 20, 16), false);
    testing_support::WritePgm(dir / "deep.pgm", 20, 16, testing_support::SmoothImage(20, 16), true, 1000);
    // The header takes 19 bytes and the samples 100, the 119 bytes of the message, while 30000 x
    // 30000 declares 900 million samples.
    testing_support::WriteFile(dir / "huge.pgm", "P5\n30000 30000\n255\n" + std::string(100, 'x'));
    testing_support::WriteFile(dir / "colour.ppm", "P3\n2 2\n255\n1 2 3 4 5 6 7 8 9 10 11 12\n");
    // Longer than the 48 bytes it speaks of, so that it is refused for how it begins and not for
    // being short.
    testing_support::WriteFile(dir / "text.mjc", "this is not a coded image, only some text of more than 48 bytes.");
    // Must succeed before going on: the cut and the flipped file are made from this one.
    ASSERT_EQ(RunIn(dir, "mojette-encode", {"in.pgm", "good.mjc"}).status, 0);
    const std::string good = ReadFile(dir / "good.mjc");
    // Only the last three bytes are missing, so the header is whole and still declares the full
    // number of coded bytes.
    testing_support::WriteFile(dir / "cut.mjc", good.substr(0, good.size() - 3));
    std::string flipped = good;
    // One bit among the coded bytes is turned and the checksums are not made again, so the damage
    // is told as such before it is taken for coded data. The tests that call SealFile after a
    // change reach further into the decoder.
    flipped[60] = static_cast<char>(flipped[60] ^ 0x10);
    testing_support::WriteFile(dir / "flipped.mjc", flipped);
    struct Case {
        const char* program;
        std::vector<std::string> args;
        // A part of the message, found anywhere in standard error; the cases with too few names
        // also ask for the usage text after the error line.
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
        {"mojette-encode", {"in.pgm", "out.file", "--coder", "ctxcodec", "-n", "16"}, "mojette-encode: ERROR: "},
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

// Every name in the folder but the runs' own stdout.txt and stderr.txt.
std::set<std::string> NamesIn(const WorkDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (name != "stdout.txt" && name != "stderr.txt") names.insert(name);
    }
    return names;
}

// Makes writing fail at different moments and compares the folder before and after. What stood at
// the output must survive, so the old content may not be given up until the new file has been
// written in full.
TEST(MojetteEncodeDecode, AFailedRunLeavesWhatWasAtTheOutputAndNoFileOfItsOwn) {
    const WorkDir dir;
    WriteImage(dir, "in.pgm", codec_testing::CameraCrop(100, 100, 64, 48), true);
    ASSERT_EQ(RunIn(dir, "mojette-encode", {"in.pgm", "good.mjc"}).status, 0);
    std::string flipped = ReadFile(dir / "good.mjc");
    flipped[60] = static_cast<char>(flipped[60] ^ 0x10);
    testing_support::WriteFile(dir / "flipped.mjc", flipped);
    struct Case {
        const char* name;
        const char* program;
        std::vector<std::string> args;
        // In bytes, 0 for no limit.
        long fileSizeLimit;
        bool fullDevice;  // "old" is a copy of /dev/full (made as root only)
        const char* message;
    };
    // Both outputs are larger than 1024 bytes.
    const Case cases[] = {
        {"encode beyond a file-size limit", "mojette-encode", {"in.pgm", "old"}, 1024, false,
         "mojette-encode: ERROR: old could not be written in full: File too large.\n"},
        {"decode beyond a file-size limit", "mojette-decode", {"good.mjc", "old"}, 1024, false,
         "mojette-decode: ERROR: old could not be written in full: File too large.\n"},
        {"decode of a damaged file", "mojette-decode", {"flipped.mjc", "old"}, 0, false, "coded bytes are damaged"},
        {"encode to a full device", "mojette-encode", {"in.pgm", "old"}, 0, true,
         "mojette-encode: ERROR: old could not be written in full: No space left on device.\n"},
        {"decode to a full device", "mojette-decode", {"good.mjc", "old"}, 0, true,
         "mojette-decode: ERROR: old could not be written in full: No space left on device.\n"},
    };
    for (const Case& c : cases) {
        // The name must be free before mknod, which fails on one that exists; that failure would
        // be read as not being root, and the case would be passed over in silence.
        std::remove((dir / "old").c_str());
        if (c.fullDevice) {
            // A write to this device fails for lack of space, which stands in for a full disk
            // without filling one.
            if (mknod((dir / "old").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) continue;  // not root
        } else {
            testing_support::WriteFile(dir / "old", "what was there");
        }
        // Taken after "old" is made, so that a working file left beside it by the program shows up
        // as a name too many.
        const std::set<std::string> before = NamesIn(dir);
        RunOptions options;
        options.fileSizeLimit = c.fileSizeLimit;
        const ProgramRun run = RunIn(dir, c.program, c.args, options);
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(NamesIn(dir), before) << c.name;
        struct stat status {};
        // lstat looks at the name itself. A device must still be a device afterwards, not a
        // regular file put in its place.
        ASSERT_EQ(lstat((dir / "old").c_str(), &status), 0) << c.name;
        if (c.fullDevice) {
            EXPECT_TRUE(S_ISCHR(status.st_mode)) << c.name;
        } else {
            EXPECT_EQ(ReadFile(dir / "old"), "what was there") << c.name;
        }
    }
    // A folder that cannot be written to (root writes to any).
    if (geteuid() != 0) {
        ASSERT_EQ(mkdir((dir / "locked").c_str(), 0755), 0);
        testing_support::WriteFile(dir / "locked/old.mjc", "what was there");
        // Mode 0555 allows names to be looked up but none to be added or replaced. old.mjc itself
        // stays writable, so the expected refusal shows that the program needs a new file in the
        // folder and does not write over the old one.
        chmod((dir / "locked").c_str(), 0555);
        const ProgramRun run = RunIn(dir, "mojette-encode", {"in.pgm", "locked/old.mjc"});
        // Given back at once, before the checks, so that the folder's contents can be removed
        // again whatever the checks find.
        chmod((dir / "locked").c_str(), 0755);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("locked/old.mjc could not be created: Permission denied"), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(dir / "locked/old.mjc"), "what was there");
    }
}

// Three kinds of output name: a device or stream, a link to a file, and a link to nothing.
// good.mjc and good.pgm are the reference files the results are compared with.
TEST(MojetteEncodeDecode, WritesInPlaceWhatIsNoRegularFileAndReplacesTheFileALinkNames) {
    const WorkDir dir;
    const TestImage image = codec_testing::CameraCrop(10, 20, 30, 20);
    WriteImage(dir, "in.pgm", image, true);
    ASSERT_EQ(RunIn(dir, "mojette-encode", {"in.pgm", "good.mjc"}).status, 0);
    ASSERT_EQ(RunIn(dir, "mojette-decode", {"good.mjc", "good.pgm"}).status, 0);

    const ProgramRun toNull = RunIn(dir, "mojette-decode", {"good.mjc", "/dev/null"});
    EXPECT_EQ(toNull.status, 0) << toNull.err;
    // /dev/stdout leads to the stdout.txt that RunIn reads back. Its bytes must be those of
    // good.pgm, with nothing else printed among them.
    const ProgramRun toStdout = RunIn(dir, "mojette-decode", {"good.mjc", "/dev/stdout"});
    EXPECT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_EQ(toStdout.out, ReadFile(dir / "good.pgm"));

    testing_support::WriteFile(dir / "target.mjc", "what was there");
    // A relative target is looked up from the folder that holds the link, here the one the program
    // runs in as well.
    ASSERT_EQ(symlink("target.mjc", (dir / "link.mjc").c_str()), 0);
    const ProgramRun throughLink = RunIn(dir, "mojette-encode", {"in.pgm", "link.mjc"});
    EXPECT_EQ(throughLink.status, 0) << throughLink.err;
    struct stat status {};
    // lstat reports on the link where stat would follow it; the link has to remain a link while
    // the file it names gets the new content.
    ASSERT_EQ(lstat((dir / "link.mjc").c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    // The same input coded twice gives the same bytes, so the two files can be compared directly.
    EXPECT_EQ(ReadFile(dir / "target.mjc"), ReadFile(dir / "good.mjc"));

    ASSERT_EQ(symlink("nothing.mjc", (dir / "dangling.mjc").c_str()), 0);
    const ProgramRun dangling = RunIn(dir, "mojette-encode", {"in.pgm", "dangling.mjc"});
    EXPECT_EQ(dangling.status, 1);
    EXPECT_EQ(dangling.err,
              "mojette-encode: ERROR: dangling.mjc is a symbolic link to nothing; give the name of the file to write.\n");
    // The complete list of names: nothing.mjc was not created through the link, and no working
    // file is left from any of the runs.
    EXPECT_EQ(NamesIn(dir), (std::set<std::string>{"dangling.mjc", "good.mjc", "good.pgm", "in.pgm", "link.mjc",
                                                   "output", "target.mjc"}));
}

// A file of valid checksums: the header declares the image and the ints,
// whatever the coded bytes hold.
std::string ForgedFile(int size, int N, std::uint64_t ints, const std::vector<std::uint8_t>& coded) {
    // The header's place is kept free in front and filled in last, once the coded bytes are there
    // to be counted.
    std::vector<std::uint8_t> file(codec::kHeaderBytes);
    file.insert(file.end(), coded.begin(), coded.end());
    codec::FileHeader h;
    h.width = h.height = size;
    h.N = N;
    h.rounds = 1;
    // Taken as given and not checked against the coded bytes; the two forged files differ from
    // honest ones in this number or in what it ought to be for the image.
    h.streamInts = ints;
    h.codedBytes = coded.size();
    codec::WriteHeader(h, file.data());
    // After the header is written, as a later change would leave the checksums invalid and the
    // file would be refused for that alone.
    codec::SealFile(file.data(), file.size());
    return {file.begin(), file.end()};
}

// A header may declare far more than its coded bytes can fill: the decoder's
// memory must follow what they really decode to.
TEST(MojetteDecode, AForgedFileCostsWhatItsBytesDecodeToNotWhatItsHeaderDeclares) {
    // Two files try the two places where memory could follow the declaration: the buffer for the
    // decoded ints and the projections built from them.
    const WorkDir dir;
    // 256 KB of random bytes under a 10000 x 10000 image and the 187 million
    // ints those bytes could code at best (750 MB of ints).
    std::vector<std::uint8_t> noise(256 * 1024);
    // A fixed seed gives the same bytes on each run, and std::mt19937 gives the same sequence on
    // each platform.
    std::mt19937 random(5);
    for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>(random());
    // The count is the most that this many bytes can code, so it is not impossible in itself and
    // the decoder has to find out by decoding.
    testing_support::WriteFile(dir / "noise.mjc",
                               ForgedFile(10000, 2, static_cast<std::uint64_t>(codec::MostIntsIn(noise.size())), noise));
    // 13 KB that really decode to 9 million zeros, under a 3000 x 3000 image
    // with N = 255, whose projections take ctxcodec's decoder 820 MB.
    const long zeros = 9000000;
    // 3000 x 3000 is also 9000000, one int for each pixel, yet far below the 106263821 that the
    // message names as the least for N = 255. These 36 MB belong to the test process and are not
    // part of the program's peak.
    const std::vector<int> stream(static_cast<std::size_t>(zeros), 0);
    // The layout has the same size, N and rounds as the header below, so the bytes do decode to
    // the zeros and the refusal is about their number.
    const std::vector<std::uint8_t> coded = codec::EncodeInts(stream.data(), zeros, codec::LayoutOf(3000, 3000, 255, 1));
    testing_support::WriteFile(dir / "zeros.mjc", ForgedFile(3000, 255, zeros, coded));
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"noise.mjc", "mojette-decode: ERROR: the coded data "},  // end early, or are damaged
        {"zeros.mjc", "mojette-decode: ERROR: the file declares 9000000 stream ints, fewer than ctxcodec writes for "
                      "its image (106263821 at least).\n"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunIn(dir, "mojette-decode", {c.file, "out.pgm"});
        EXPECT_EQ(run.status, 1) << c.file;
        EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
        // Well below the 750 MB and the 820 MB that trusting the header would cost, with room left
        // for an ordinary run.
        EXPECT_LT(run.peakMegabytes, 200) << c.file;
    }
}

// Through a pipe the program cannot ask for the size of its input beforehand; it has to take the
// header first and go by the length declared there.
TEST(MojetteDecode, AnInputThatIsNoRegularFileIsReadNoFurtherThanItsHeaderAllows) {
    const WorkDir dir;
    const TestImage image = codec_testing::CameraCrop(10, 20, 30, 20);
    WriteImage(dir, "in.pgm", image, true);
    ASSERT_EQ(RunIn(dir, "mojette-encode", {"in.pgm", "good.mjc"}).status, 0);
    // The size without the header, as text, because it is part of the message expected below.
    const std::string coded = std::to_string(ReadFile(dir / "good.mjc").size() - codec::kHeaderBytes);
    struct Case {
        const char* name;
        std::string piped;
        int status;
        // With a line break at its end it is the whole of standard error, without one a part of
        // it.
        std::string error;
    };
    const Case cases[] = {
        {"a whole file", "cat good.mjc", 0, ""},
        {"a file and then 30 MB", "{ cat good.mjc; head -c 30000000 /dev/zero; }", 1,
         "mojette-decode: ERROR: /dev/stdin holds more than the " + coded + " coded bytes its header declares.\n"},
        {"a file cut short", "head -c 100 good.mjc", 1, "(the file is cut short)"},
        {"30 MB of zeros", "head -c 30000000 /dev/zero", 1,
         "mojette-decode: ERROR: the file is not a Mojette coded image (no MJTC at its start).\n"},
    };
    for (const Case& c : cases) {
        std::remove((dir / "out.pgm").c_str());
        RunOptions options;
        // The status of a pipeline is that of its last command, the program. That cat or head may
        // be broken off when the program stops reading does not count.
        options.piped = c.piped;
        const ProgramRun run = RunIn(dir, "mojette-decode", {"/dev/stdin", "out.pgm"}, options);
        EXPECT_EQ(run.status, c.status) << c.name;
        // A whole line is the whole of standard error.
        if (!c.error.empty() && c.error.back() == '\n') {
            EXPECT_EQ(run.err, c.error) << c.name;
        } else {
            // The empty text of the good case is found in anything, so that case is judged by its
            // status and its pixels.
            EXPECT_NE(run.err.find(c.error), std::string::npos) << c.name << ": " << run.err;
        }
        if (c.status == 0) {
            EXPECT_EQ(ReadImage(dir / "out.pgm", static_cast<long>(image.pixels.size())), image.pixels);
        } else {
            EXPECT_FALSE(FileExists(dir / "out.pgm")) << c.name;
        }
    }
}

// /dev/zero has no end and RunIn no time limit: a decoder that read its whole input before looking
// at the first bytes would hang here instead of failing.
TEST(MojetteDecode, AnEndlessDeviceStopsAtItsHeader) {
    const WorkDir dir;
    const ProgramRun run = RunIn(dir, "mojette-decode", {"/dev/zero", "out.pgm"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "mojette-decode: ERROR: the file is not a Mojette coded image (no MJTC at its start).\n");
    EXPECT_FALSE(FileExists(dir / "out.pgm"));
}

#if MOJETTE_PNG_INPUT
// A PNG image is coded as the experiment runner reads it: the decoded PGM
// holds the same grey levels.
TEST(MojetteEncodeDecode, CodesAPngImageAsTheRunnerReadsIt) {
    WorkDir dir;
    // The path is used by the program after cd and by ReadInputImage from the test's own folder,
    // so it has to lead to the file from both.
    const std::string png = std::string(MOJETTE_SOURCE_DIR) + "/data/shapes.png";
    ASSERT_EQ(RunIn(dir, "mojette-encode", {png, "shapes.mjc"}).status, 0);
    const ProgramRun decoded = RunIn(dir, "mojette-decode", {"shapes.mjc", "shapes.pgm"});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    // Read by the function the decoded picture is held against, so the test asks for agreement
    // between the two readings and not for particular grey levels.
    const InputImage input = ReadInputImage(png);
    EXPECT_EQ(ReadImage(dir / "shapes.pgm", static_cast<long>(input.pixels.size())), input.pixels);
}

// A 1-bit PNG of black pixels: some 31 KB that declare width x height pixels.
void WriteBlackPng(const std::string& path, int width, int height) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 1, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    // Eight pixels share a byte and a started byte counts in full: 16000 pixels take (16000 + 7) /
    // 8 = 2000 bytes. In a grey image of 1 bit, 0 is black.
    std::vector<unsigned char> row(static_cast<std::size_t>(width + 7) / 8, 0);
    for (int y = 0; y < height; ++y) png_write_row(png, row.data());
    // Writes out what compression still holds and the closing chunk, so it must come before the
    // structures are destroyed and the file is closed.
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// The arguments are checked against the header alone: the pixels of this
// PNG would take over a gigabyte.
TEST(MojetteEncode, ChecksItsArgumentsAgainstTheHeaderBeforeDecodingThePixels) {
    const WorkDir dir;
    // 256 million pixels, at four bytes an int 1024 MB, out of a file that is quickly written and
    // read.
    WriteBlackPng(dir / "bomb.png", 16000, 16000);
    struct Case {
        std::vector<std::string> options;
        const char* message;
    };
    // The upper limit in two of the messages, 15999, comes from the image's size, so the header
    // must have been read by then. The text for -n 16000 starts in the middle of its line.
    const Case cases[] = {
        {{"--coder", "ctxcodec", "-n", "1"},
         "mojette-encode: ERROR: number of projections N = 1 is outside the allowed range 2 to Q - 1 = 15999.\n"},
        {{"-n", "16000"}, "N = 16000 is outside the allowed range 2 to Q - 1 = 15999"},  // and the peel order's 1 to 64
        {{"-r", "0"}, "mojette-encode: ERROR: number of rounds 0 is outside the allowed range 1 to 20.\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"bomb.png", "out.mjc"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const ProgramRun run = RunIn(dir, "mojette-encode", args);
        EXPECT_EQ(run.status, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Far under the gigabyte of the pixels, so a program that decoded them before checking its
        // arguments would be found out here even though its message were right.
        EXPECT_LT(run.peakMegabytes, 200) << c.message;
        EXPECT_FALSE(FileExists(dir / "out.mjc"));
    }
}
#endif

}  // namespace
