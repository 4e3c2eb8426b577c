/*
 * Runs the two command-line programs, one turning an image into a coded file and the other turning
 * it back. Each body parses its arguments, answers --help or --version, reads the input, codes or
 * decodes it in memory, and only then replaces the output file, so an error before that step
 * leaves the output path alone. The encoder also checks the size an image declares against the
 * coders' limits before it reads the pixels. Run wraps both bodies and turns what they throw into
 * a message and status 1. With -v the figures are printed after the file is written.
 */
#include "codec/command_line.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "codec/auto_choice.hpp"
#include "codec/codec.hpp"
#include "codec/file_io.hpp"
#include "codec/container.hpp"
#include "codec/peel_order_file.hpp"
#include "codec/single_pass_file.hpp"
#include "coders/coder_call.hpp"
#include "lib/fatal.hpp"
#include "lib/image/pgm_file.hpp"
#include "vocabulary/image_source.hpp"

#if MOJETTE_PNG_INPUT
#include "input/image_input.hpp"
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace codec {

namespace {

constexpr const char* kVersion = "0.1.0";

// The defaults in this text are plain words: N = 8 and 2 rounds repeat kDefaultProjections and
// kDefaultRounds and must be changed along with them. Only the two figures of the peel order's
// bands are tied to their constants, by the static_assert below.
constexpr const char* kEncodeUsage =
    "Usage: mojette-encode IMAGE OUT.mjc [--coder NAME] [--mode intra|inter] [-n N] [-r ROUNDS]\n"
    "                      [--band-rows ROWS] [-v]\n"
    "Codes an 8-bit greyscale image (PGM or PNM, P2 or P5; PNG, colour turned to BT.601 luma,\n"
    "where the suite was built with libpng) losslessly with ctxcodec's Mojette context coder\n"
    "or one of the single-pass coders and writes the coded file OUT.mjc.\n"
    "  --coder NAME  auto (default): chooses among peel at N = 2, ctxcodec at N = 2 and 3\n"
    "                over one round and every single-pass coder below, INTRA and INTER, at\n"
    "                N = 2 (caliccode 3; ctxcode INTER only, not caliccode INTER): codes\n"
    "                peel's file and the file of each other setting whose coded bits on the\n"
    "                image's centre 128 x 128, 256 x 256, then 512 x 512, are at most the\n"
    "                smaller of peel's and ctxcodec N = 2's there (within 2 % and 1 % on\n"
    "                the smaller two), and keeps the smallest file; -n, -r and --mode fix\n"
    "                what they name (peel is tried without --mode and -r);\n"
    "                or ctxcodec, gapcode, caliccode, dpcm3code, lococode, lococode2, stcode,\n"
    "                stdcode, ctxcode, ctxrounds or ctxrounds2: their residuals range coded;\n"
    "                or peel: each pixel in the order the inverse projection takes it from N\n"
    "                projections, less a prediction from the pixels taken before it (N 1 to\n"
    "                64, default 2; no --mode)\n"
    "  --mode M    a single-pass coder's mode, intra (default) or inter\n"
    "  -n N        projections, 2 to the image's smaller side - 1 (default 8 for a named\n"
    "              coder; the coder's own limits for a single-pass coder)\n"
    "  -r ROUNDS   ctxcodec's, ctxrounds' or ctxrounds2's rounds, 1 to 20 (default 2)\n"
    "  --band-rows ROWS  peel's bands, each coded on its own so that a decoder takes\n"
    "              them on threads of their own: ROWS rows each, 1 or more (default the\n"
    "              fewest that hold 131072 pixels and make at most 4 bands; the height\n"
    "              or more: one band, the smallest file)\n"
    "  -v          print the sizes, bits per pixel, the coder's estimate and the time, and\n"
    "              what auto chose\n"
    "  --help      this text\n"
    "  --version   the program's and the file format's version\n";

static_assert(kPeelBandPixels == 131072 && kMostPeelBands == 4, "the usage text names the peel order's bands");

constexpr const char* kDecodeUsage =
    "Usage: mojette-decode IN.mjc OUT.pgm [-v]\n"
    "Decodes a file of mojette-encode, of any coder (the file names it, its mode and N),\n"
    "and writes the image as a binary PGM (P5).\n"
    "The image is written only once it matches the file's checksum.\n"
    "  -v          print the sizes, bits per pixel, ctxcodec's estimate and the time\n"
    "  --help      this text\n"
    "  --version   the program's and the file format's version\n";

// Kept apart from FatalError so that Run can add the usage text to its message. ReadArguments
// throws it for a wrong number of file names and nothing else, which is what that message says.
struct Usage {};  // thrown for a command line that is not understood

int ReadCount(const char* text, const char* option) {
    char* end = nullptr;
    // strtol stops at the first character it cannot use, so "12x" leaves end at the x and is
    // refused, and an empty text is caught by its first character. A number too long for a long
    // comes back as the largest or smallest long and fails the range test, so errno need not be
    // read. The upper bound keeps the cast to int exact. 0 passes here; --band-rows refuses it
    // itself.
    const long value = std::strtol(text, &end, 10);
    if (text[0] == '\0' || *end != '\0' || value < 0 || value > 1000000)
        Fatal("ERROR: option %s takes a whole number, not \"%s\".\n", option, text);
    return static_cast<int>(value);
}

struct Arguments {
    std::vector<std::string> files;
    int N = kDefaultProjections;
    int rounds = kDefaultRounds;
    // Read only when neither autoChoice nor peel is set; otherwise it may hold the default or a
    // name from an earlier --coder.
    mojette::Coder coder = mojette::Coder::ctxcodec;
    bool autoChoice = true;  // --coder auto, the default
    bool peel = false;       // --coder peel, the peel-order file
    int mode = kIntraMode;
    int bandRows = 0;        // --band-rows, the peel order's; 0 for its own
    // These tell a typed value from a default one. N starts at 8 for the named coders, but auto
    // and peel have defaults of their own and must not take that 8 for the user's wish.
    bool modeGiven = false, roundsGiven = false, nGiven = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

Arguments ReadArguments(int argc, char** argv, bool takesCoderOptions) {
    // Options and file names may come in any order, and a repeated option keeps its last value.
    // Checks between options therefore wait until the loop has ended. With takesCoderOptions
    // false, as for the decoder, an option such as -n falls through to the unknown ones.
    Arguments a;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--help" || arg == "-h") {
            a.help = true;
        } else if (arg == "--version") {
            a.version = true;
        } else if (arg == "-v") {
            a.verbose = true;
        } else if (takesCoderOptions && (arg == "-n" || arg == "-r")) {
            // The value is stepped over with ++k so that the loop does not take it for a file
            // name. Whatever follows counts as the value: in "-n -r" ReadCount gets "-r" and
            // refuses it.
            if (k + 1 >= argc) Fatal("ERROR: option %s needs a value.\n", arg.c_str());
            (arg == "-n" ? a.N : a.rounds) = ReadCount(argv[++k], arg.c_str());
            a.roundsGiven = a.roundsGiven || arg == "-r";
            a.nGiven = a.nGiven || arg == "-n";
        } else if (takesCoderOptions && arg == "--coder") {
            if (k + 1 >= argc) Fatal("ERROR: option --coder needs a value.\n");
            const char* name = argv[++k];
            // Both flags are set anew at each --coder, so that "--coder peel --coder auto" ends as
            // auto alone.
            a.autoChoice = std::string(name) == "auto";
            a.peel = std::string(name) == "peel";
            // A name has to pass two tests: CoderFromName must know it, and CoderIdOf must give it
            // an id for the file, a negative one meaning that it has none.
            if (!a.autoChoice && !a.peel && (!mojette::CoderFromName(name, &a.coder) || CoderIdOf(a.coder) < 0))
                Fatal("ERROR: --coder %s is not a coder that writes a file: auto, ctxcodec, gapcode, caliccode, "
                      "dpcm3code, lococode, lococode2, stcode, stdcode, ctxcode, ctxrounds, ctxrounds2 or peel.\n",
                      name);
        } else if (takesCoderOptions && arg == "--band-rows") {
            if (k + 1 >= argc) Fatal("ERROR: option --band-rows needs a value.\n");
            a.bandRows = ReadCount(argv[++k], "--band-rows");
            // 0 is the field's mark for "not given"; let through, it would quietly select the
            // default bands.
            if (a.bandRows < 1) Fatal("ERROR: --band-rows takes 1 row or more, not 0.\n");
        } else if (takesCoderOptions && arg == "--mode") {
            if (k + 1 >= argc) Fatal("ERROR: option --mode needs a value.\n");
            const std::string mode = argv[++k];
            if (mode != "intra" && mode != "inter")
                Fatal("ERROR: --mode takes intra or inter, not \"%s\".\n", mode.c_str());
            a.mode = mode == "intra" ? kIntraMode : kInterMode;
            a.modeGiven = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            Fatal("ERROR: unknown option %s.\n", arg.c_str());
        } else {
            // A lone "-" also lands here as a file name, since an option needs a second character.
            a.files.push_back(arg);
        }
    }
    if (!a.help && !a.version && a.files.size() != 2) throw Usage{};
    // -r narrows auto to ctxcodec and --mode narrows it to the single-pass coders, so the two
    // together would leave no setting to try.
    if (a.autoChoice && a.modeGiven && a.roundsGiven)
        Fatal("ERROR: --mode names a single-pass coder's mode and -r ctxcodec's rounds: give one of them.\n");
    if (!a.autoChoice && !a.peel && a.bandRows > 0)
        Fatal("ERROR: --band-rows is the peel order's; %s codes no bands.\n", mojette::CoderName(a.coder));
    // auto leaves before the tests below, which read a.coder; peel leaves two steps later for the
    // same reason.
    if (a.autoChoice) return a;
    if (a.peel && (a.modeGiven || a.roundsGiven))
        Fatal("ERROR: --mode and -r are not the peel order's: it takes -n alone.\n");
    if (a.peel) return a;
    if (mojette::TakesRounds(a.coder) && a.modeGiven)
        Fatal("ERROR: --mode is a single-pass coder's; %s codes INTER only.\n", mojette::CoderName(a.coder));
    if (!mojette::TakesRounds(a.coder) && a.roundsGiven)
        Fatal("ERROR: -r is ctxcodec's; %s codes in one pass.\n", mojette::CoderName(a.coder));
    return a;
}

AutoLimits LimitsOf(const Arguments& a) {
    AutoLimits limits;
    // Only what was typed is copied, so that the defaults of AutoLimits go on meaning "free":
    // copying the unasked 8 of a.N would hold every setting to N = 8. bandRows needs no such test,
    // as its 0 already means the peel order's own bands.
    if (a.nGiven) limits.N = a.N;
    if (a.roundsGiven) limits.rounds = a.rounds;
    if (a.modeGiven) limits.mode = a.mode;
    limits.bandRows = a.bandRows;
    return limits;
}

// The setting whose limits the header is checked against before the pixels
// are read: the named coder's, or for auto ctxcodec's at the fewest
// projections it tries (the size, maximum value and pixel count every
// setting shares).
mojette::CoderRequest RequestOf(const Arguments& a, int width, int height) {
    // With no options this is N = 2 over 1 round; with "-n 3" it is N = 3 over 1 round. The
    // figures serve the check of the header, not the choice itself, which EncodeAuto makes.
    if (a.autoChoice)
        return {mojette::Coder::ctxcodec, width, height, a.nGiven ? a.N : 2, a.roundsGiven ? a.rounds : 1, 0};
    mojette::CoderRequest r;
    r.coder = a.coder;
    r.P = width;
    r.Q = height;
    r.N = a.N;
    // One field carries either number, and TakesRounds decides which. ReadArguments has already
    // refused the option that does not belong to the coder.
    r.modeOrRounds = mojette::TakesRounds(a.coder) ? a.rounds : a.mode;
    return r;
}

// What the encoder would refuse for the image's size and maximum value:
// the peel order's limits for its file; for auto, ctxcodec's at the fewest
// projections it tries, unless the peel order is tried (it has neither a
// mode nor rounds) and takes the image (it codes any size, a single row
// too); the named coder's otherwise.
void CheckArguments(const Arguments& a, int width, int height, int maxval) {
    const int peelN = a.nGiven ? a.N : kDefaultPeelProjections;
    if (a.peel) {
        CheckPeelOrderArguments(width, height, peelN, maxval);
        return;
    }
    // Under auto an image may be too small for ctxcodec and still suit the peel order, so a first
    // refusal is kept while the second coder is asked. An image 500 wide and 1 high is refused by
    // the first check, accepted by the second, and the function returns normally.
    std::exception_ptr refusal;
    try {
        CheckEncodeArguments(RequestOf(a, width, height), maxval);
        return;
    } catch (const FatalError&) {
        // Without a fallback the refusal goes straight on: a named coder stands alone, and --mode
        // or -r takes the peel order out of auto's list.
        if (!a.autoChoice || a.modeGiven || a.roundsGiven) throw;
        // The exception_ptr keeps the exception alive after this handler ends, so that its own
        // message can still be shown if the peel order refuses too.
        refusal = std::current_exception();
    }
    try {
        CheckPeelOrderArguments(width, height, peelN, maxval);
    } catch (const FatalError&) {
        std::rethrow_exception(refusal);  // ctxcodec's, as before the peel order came in
    }
}

// "ctxcodec N = 2, 1 round", "lococode N = 2, INTRA".
std::string SettingText(const mojette::CoderRequest& r) {
    std::string text = std::string(mojette::CoderName(r.coder)) + " N = " + std::to_string(r.N) + ", ";
    if (!mojette::TakesRounds(r.coder)) return text + (r.modeOrRounds == kIntraMode ? "INTRA" : "INTER");
    return text + std::to_string(r.modeOrRounds) + (r.modeOrRounds == 1 ? " round" : " rounds");
}

#if MOJETTE_PNG_INPUT
// PNM through the suite's reader and PNG through libpng, as the experiment
// runner reads them: 8-bit grey, or colour turned to BT.601 luma. The image
// and the arguments are checked against the header before the pixels are
// decoded: a small PNG may declare gigabytes of them.
Image ReadImage(const std::string& path, const Arguments& a) {
    const InputHeader header = PeekInputImage(path);
    if (header.kind == "ppm-blue")
        Fatal("ERROR: %s is a colour image; mojette-encode codes greyscale images (P2, P5) and PNG.\n", path.c_str());
    if (header.maxval > 255)
        Fatal("ERROR: %s has maximum value %d; mojette-encode codes 8-bit images (at most 255).\n", path.c_str(),
              header.maxval);
    // Runs on the header's figures alone, so an image that no coder would take costs no pixel
    // buffer.
    CheckArguments(a, header.width, header.height, header.maxval);
    InputImage input = ReadInputImage(path);
    Image image;
    image.width = input.width;
    image.height = input.height;
    image.maxval = input.maxval;
    // Moved, not copied, so that two buffers of the whole image never stand side by side here.
    image.pixels = std::move(input.pixels);
    return image;
}
#else
Image ReadImage(const std::string& path, const Arguments& a) {
    // Looks at the first two bytes only to give colour files a message of their own. The resize
    // drops bytes that were not read, so a file of one byte fails the size test below and is left
    // to PeekPGMHeader.
    const std::vector<std::uint8_t> start = [&] {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        if (!f) Fatal("ERROR: %s could not be opened: %s.\n", path.c_str(), std::strerror(errno));
        std::vector<std::uint8_t> magic(2, 0);
        const std::size_t n = std::fread(magic.data(), 1, 2, f);
        std::fclose(f);
        magic.resize(n);
        return magic;
    }();
    if (start.size() == 2 && start[0] == 'P' && (start[1] == '3' || start[1] == '6'))
        Fatal("ERROR: %s is a colour image; mojette-encode codes greyscale images (P2, P5).\n", path.c_str());
    const PgmHeader header = PeekPGMHeader(path.c_str());
    if (header.maxval > 255)
        Fatal("ERROR: %s has maximum value %d; mojette-encode codes 8-bit images (at most 255).\n", path.c_str(),
              header.maxval);
    // Tested ahead of CheckArguments so that the message can name the file, which the coders' own
    // checks do not know.
    if (header.width < 1 || header.height < 1 || header.maxval < 1)
        Fatal("ERROR: %s declares a %d by %d image of maximum value %d, which cannot be coded.\n", path.c_str(),
              header.width, header.height, header.maxval);
    CheckArguments(a, header.width, header.height, header.maxval);
    // A header's size is believed only once the file holds its samples.
    mojette::ImageSource::File(path.c_str()).checkSize(header.width, header.height, Reporter::Silent());
    Image image;
    image.width = header.width;
    image.height = header.height;
    image.maxval = header.maxval;
    image.pixels.resize(static_cast<std::size_t>(header.width) * header.height);
    ReadPGM(path.c_str(), image.pixels.data(), static_cast<long>(image.pixels.size()), Reporter::Silent());
    return image;
}
#endif

std::vector<std::uint8_t> BinaryPgm(const Image& image) {
    // For a 640 by 480 image of maximum value 255 the head is 3 + 8 + 4 = 15 bytes, and the whole
    // file 15 + 307200 = 307215.
    const std::string head = "P5\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n" +
                             std::to_string(image.maxval) + "\n";
    std::vector<std::uint8_t> bytes(head.begin(), head.end());
    bytes.reserve(bytes.size() + image.pixels.size());
    // One byte per sample is right up to 255, the limit the coders keep to. Beyond it the cast
    // would wrap, and the format itself asks for two bytes per sample.
    for (const int v : image.pixels) bytes.push_back(static_cast<std::uint8_t>(v));
    return bytes;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    // The steady clock is used because it does not jump when the system's time is set during a
    // run.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The buffers of a run come and go in stages (the choice's estimates, then
// a file's projections and stream, then the file): glibc raises its mmap
// threshold to the size of the first large buffer freed and keeps later
// ones of that size in its heap once freed, so that the stages' peaks add
// up. A fixed threshold gives every large buffer back as it goes.
void ReturnLargeBuffersAsTheyGo() {
#if defined(__GLIBC__)
    // Setting the parameter is in itself what stops glibc from adjusting the threshold; from then
    // on, requests of 131072 bytes or more are normally mapped on their own and unmapped when
    // freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

// Runs a program body: its errors on standard error, status 1.
template <typename Body>
int Run(const char* program, const char* usage, Body&& body) {
    // Comes before the body so that the threshold is fixed before the first image buffer is
    // allocated.
    ReturnLargeBuffersAsTheyGo();
    // A file-size limit then fails the write, which leaves what was there,
    // instead of ending the process halfway through it.
    std::signal(SIGXFSZ, SIG_IGN);
    try {
        body();
        // printf only fills a buffer, so a full disk or a failed pipe may not show until the
        // flush. The status is then 1, although the body has finished and its output file is
        // already in place.
        if (std::fflush(stdout) == 0) return 0;
        std::fprintf(stderr, "%s: ERROR: standard output could not be written.\n", program);
    } catch (const Usage&) {
        std::fprintf(stderr, "%s: ERROR: two file names are needed.\n%s", program, usage);
    } catch (const FatalError& e) {
        // The texts given to Fatal bring their own "ERROR:" and line end, so only the program's
        // name is added here.
        std::fprintf(stderr, "%s: %s", program, e.what());
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so this handler has to stand before the general
        // one to be reached.
        std::fprintf(stderr, "%s: ERROR: not enough memory for this image.\n", program);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: ERROR: %s.\n", program, e.what());
    }
    return 1;
}

// -v: the stream, ctxcodec's estimate and the file, the same lines for both programs.
void PrintFigures(const Image& image, const EncodeFigures& figures,
                  const char* estimateOf = "ctxcodec's entropy of the stream") {
    // A file of 30000 bytes for a 512 by 512 image is 240000 / 262144, printed as 0.9155 bpp. The
    // width is turned into a double first, so the product cannot overflow an int.
    const double pixels = static_cast<double>(image.width) * image.height;
    const double estimate = figures.estimateBits / 8.0;
    std::printf("stream    %ld ints\n", figures.streamInts);
    // Also keeps the last line below from dividing by zero, as it prints the file's size as a
    // share of the estimate.
    if (estimate <= 0) {
        // A single-pass file's decoder does not measure its coder's estimate.
        std::printf("file      %zu bytes (%zu coded), %.4f bpp\n", figures.fileBytes, figures.codedBytes,
                    8.0 * static_cast<double>(figures.fileBytes) / pixels);
        return;
    }
    std::printf("estimate  %.0f bytes (%s, %.4f bpp)\n", estimate, estimateOf, figures.estimateBits / pixels);
    std::printf("file      %zu bytes (%zu coded), %.4f bpp, %.4f of the estimate\n", figures.fileBytes,
                figures.codedBytes, 8.0 * static_cast<double>(figures.fileBytes) / pixels,
                static_cast<double>(figures.fileBytes) / estimate);
}

void PrintPeelFigures(const Image& image, const EncodeFigures& figures, int N) {
    // The rows come from the encoder's figures and not from the option, which is 0 when the coder
    // picked its own bands.
    const int rows = figures.bandRows, bands = PeelBands(image.height, rows);
    std::printf("image     %d x %d, maximum value %d, peel order, N = %d, %d band%s of %d row%s\n", image.width,
                image.height, image.maxval, N, bands, bands == 1 ? "" : "s", rows, rows == 1 ? "" : "s");
    PrintFigures(image, figures);
}

bool PrintedInfo(const Arguments& a, const char* program, const char* usage) {
    // The result tells the caller to stop before it touches a file, which matters because
    // ReadArguments lets these two options through without file names. Help wins when both are
    // given.
    if (a.help) {
        std::fputs(usage, stdout);
    } else if (a.version) {
        std::printf("%s %s (coded file format version %d)\n", program, kVersion, kFormatVersion);
    }
    return a.help || a.version;
}

}  // namespace

int EncodeMain(int argc, char** argv) {
    return Run("mojette-encode", kEncodeUsage, [&] {
        const Arguments a = ReadArguments(argc, argv, true);
        // Each return in this body leaves only the lambda; Run still flushes the output and gives
        // status 0.
        if (PrintedInfo(a, "mojette-encode", kEncodeUsage)) return;
        // Started before the image is read and asked for after the file is written, so the time
        // printed covers both as well as the coding.
        const auto start = std::chrono::steady_clock::now();
        Image image = ReadImage(a.files[0], a);
        if (a.peel) {
            const int N = a.nGiven ? a.N : kDefaultPeelProjections;
            EncodeFigures figures;
            // The peel order reads the pixels through a pointer, so nothing is moved and the image
            // stays whole.
            const std::vector<std::uint8_t> file =
                EncodePeelOrder(image.pixels.data(), image.width, image.height, N, image.maxval, &figures, a.bandRows);
            ReplaceFile(a.files[1], file.data(), file.size());
            if (!a.verbose) return;
            PrintPeelFigures(image, figures, N);
            std::printf("time      %.3f s\n", SecondsSince(start));
            return;
        }
        // The pixels go to the coder, which may take them over as its own buffer.
        AutoChoice chosen;
        if (a.autoChoice) {
            // Only the pixels are moved out. The image keeps its width, height and maximum value,
            // which the -v lines below still read, but its pixels must not be used again.
            chosen = EncodeAuto(std::move(image.pixels), image.width, image.height, image.maxval, LimitsOf(a));
        } else {
            // A named coder fills the same AutoChoice as auto does, so that writing the file and
            // printing the figures are shared. considered and tried stay 0 and are printed for
            // auto alone.
            chosen.request = RequestOf(a, image.width, image.height);
            chosen.file = EncodeImage(chosen.request, std::move(image.pixels), image.maxval, &chosen.figures);
        }
        const std::vector<std::uint8_t>& file = chosen.file;
        const EncodeFigures& figures = chosen.figures;
        const mojette::CoderRequest& r = chosen.request;
        ReplaceFile(a.files[1], file.data(), file.size());
        if (!a.verbose) return;
        // The strings built in the argument list live until the printf has returned, so the
        // pointers from c_str() stay valid; stored in a variable beforehand they would dangle.
        if (a.autoChoice)
            std::printf("chosen    %s (--coder auto: %d settings weighed, %d file%s coded, the smallest kept)\n",
                        chosen.peelOrder ? ("peel order N = " + std::to_string(r.N)).c_str() : SettingText(r).c_str(),
                        chosen.considered, chosen.tried, chosen.tried == 1 ? "" : "s");
        // The order of these tests matters: peelOrder comes first because r.coder says nothing for
        // such a file, and ctxcodec comes before TakesRounds, which is true for it too.
        if (chosen.peelOrder) {
            PrintPeelFigures(image, figures, r.N);
        } else if (r.coder == mojette::Coder::ctxcodec) {
            std::printf("image     %d x %d, maximum value %d, N = %d, %d rounds\n", image.width, image.height,
                        image.maxval, r.N, r.modeOrRounds);
            PrintFigures(image, figures);
        } else if (mojette::TakesRounds(r.coder)) {
            // ctxrounds and ctxrounds2 share this branch, but their estimates and side ints count
            // different things, so the wording is switched along with the name.
            const bool rounds2 = r.coder == mojette::Coder::ctxrounds2;
            std::printf("image     %d x %d, maximum value %d, %s, N = %d, %d rounds\n", image.width, image.height,
                        image.maxval, mojette::CoderName(r.coder), r.N, r.modeOrRounds);
            PrintFigures(image, figures, rounds2 ? "ctxrounds2's entropy of its gathered codes"
                                                 : "ctxrounds' entropy of its stream");
            std::printf("side      %ld %s, about %zu bytes of the file\n", figures.sideInts,
                        rounds2 ? "ints (reduced codes' places, window cells, raster tails, bins outside 0 to 255 N)"
                                : "bins outside 0 to 255 N",
                        figures.sideBytes);
        } else {
            std::printf("image     %d x %d, maximum value %d, %s %s, N = %d\n", image.width, image.height,
                        image.maxval, mojette::CoderName(r.coder), r.modeOrRounds == kIntraMode ? "INTRA" : "INTER",
                        r.N);
            PrintFigures(image, figures, "the coder's entropy of its residuals");
            std::printf("side      %ld ints, about %zu bytes of the file\n", figures.sideInts, figures.sideBytes);
        }
        std::printf("time      %.3f s\n", SecondsSince(start));
    });
}

int DecodeMain(int argc, char** argv) {
    return Run("mojette-decode", kDecodeUsage, [&] {
        // With false, the coder options are refused as unknown; the decoder takes coder, mode and
        // N from the file's header.
        const Arguments a = ReadArguments(argc, argv, false);
        if (PrintedInfo(a, "mojette-decode", kDecodeUsage)) return;
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::uint8_t> file = ReadCodedFile(a.files[0]);
        EncodeFigures figures;
        // The file's bytes are handed over so that they can be freed before the image is rebuilt.
        // Without -v no figures are asked for, which saves the pass over the stream that measures
        // its entropy. A damaged file throws here, before the output path is touched.
        const Image image = DecodeImage(std::move(file), a.verbose ? &figures : nullptr);
        const std::vector<std::uint8_t> pgm = BinaryPgm(image);
        ReplaceFile(a.files[1], pgm.data(), pgm.size());
        if (!a.verbose) return;
        std::printf("image     %d x %d, maximum value %d\n", image.width, image.height, image.maxval);
        // An estimate is measured on decoding for ctxcodec's files alone; the others carry 0 and
        // get the shorter form of these lines.
        PrintFigures(image, figures);
        std::printf("time      %.3f s\n", SecondsSince(start));
    });
}

}  // namespace codec
