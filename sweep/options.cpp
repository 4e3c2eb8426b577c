/*
 * Turns the program's arguments into a CommandLine: a command, its options and the arguments as
 * they were typed. ParseCommandLine sets the defaults, then walks the arguments once, with small
 * parsers turning the text of one option into typed values. Bad input goes to Usage, which does
 * not return. Checks that concern several options wait until the walk is over. --help and
 * --version return from the middle of it, so they work without any input.
 */
#include "sweep/options.hpp"

#include <cstdio>
#include <cstring>

#include "lib/fatal.hpp"
#include "parallel/cores.hpp"
#include "sweep/plan.hpp"

namespace sweep {

const char kUsage[] = "usage: mojette-sweep [options] IMAGE|FOLDER ...\n"
                      "       mojette-sweep merge DIR ... --out DIR [--force]\n";

// The defaults named here are plain text; ParseCommandLine sets the real ones, so a change must be
// made in both places.
const char kHelp[] =
    "Runs Mojette coders over images, in process and on every CPU it may use, beside the\n"
    "standard coders, and writes a results folder.\n\n"
    "  --coders LIST    coders by name, comma-separated (default: every coder)\n"
    "  --modes LIST     intra,inter (default: both) for the single-pass coders\n"
    "  --n LIST         numbers of projections, as 2-12,16 (the default)\n"
    "  --rounds LIST    rounds of ctxcodec, ctxrounds and ctxrounds2 (default 1-3)\n"
    "  --jobs J         runs at a time (default: every CPU the process may use)\n"
    "  --out DIR        the results folder (default ./sweep/)\n"
    "  --files          keep every run's output images under DIR/files/, one folder a run\n"
    "  --previews       PNG previews of the input and of each run's residuals under DIR/previews/\n"
    "  --resume         finish the sweep that DIR holds: skip the runs already in DIR/results.csv\n"
    "  --force          replace the results of an earlier sweep in DIR\n"
    "  --shard K/M      run only the K-th of M fixed slices of the runs\n"
    "  --jxl-effort E   JPEG XL's effort, 1 to 9 (default 7, libjxl's)\n"
    "  --png-effort     PNG: the smallest of every row filter with every zlib strategy\n"
    "                   (default: zlib level 9 with libpng's adaptive filter)\n"
    "  --help, --version\n\n"
    "Writes results.csv, baselines.csv, meta.json and summary.md under DIR and\n"
    "prints the summary. `merge` joins the folders of the M shards of one sweep.\n";

namespace {

// Despite its name `format` is plain text: "unknown coder" and "foo" give "ERROR: unknown coder
// 'foo'." and then the usage. The joined text goes through %s, so a percent sign in an argument is
// printed as it stands.
[[noreturn]] void Usage(const char* format, const std::string& value) {
    Fatal("ERROR: %s\n%s", (std::string(format) + " '" + value + "'.").c_str(), kUsage);
}

// Empty items are kept, so that the callers can refuse them: "a,,b" gives "a", "" and "b", and an
// empty text gives one empty item.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return items;
        start = comma + 1;
    }
}

std::vector<mojette::Coder> ParseCoders(const std::string& text) {
    // Only the whole text counts as "all"; inside a list it is looked up like any other coder
    // name.
    if (text == "all") return mojette::AllCoders();
    std::vector<mojette::Coder> coders;
    for (const std::string& name : Split(text)) {
        mojette::Coder coder;
        if (!mojette::CoderFromName(name, &coder)) Usage("unknown coder", name);
        bool seen = false;
        // A repeated name is dropped and the first mention keeps its place. ParseMeta refuses a
        // meta.json that names a coder twice.
        for (mojette::Coder c : coders) seen = seen || c == coder;
        if (!seen) coders.push_back(coder);
    }
    return coders;
}

std::vector<int> ParseModes(const std::string& text) {
    bool intra = false, inter = false;
    for (const std::string& mode : Split(text)) {
        if (mode == "intra" || mode == "0")
            intra = true;
        else if (mode == "inter" || mode == "1")
            inter = true;
        else
            Usage("unknown mode (intra, inter)", mode);
    }
    // Built from the two flags, so "inter,intra" also gives 0, 1: the rising order without repeats
    // that ParseMeta demands.
    std::vector<int> modes;
    if (intra) modes.push_back(0);
    if (inter) modes.push_back(1);
    return modes;
}

int ParsePositive(const std::string& text, const char* what, int highest = 1 << 20) {
    std::vector<int> one;
    // ParseIntList also reads lists and ranges, so the count of values is not enough: the last
    // test refuses a text such as 4-4 for its dash.
    if (!ParseIntList(text, 1, highest, &one) || one.size() != 1 || text.find_first_of(",-") != std::string::npos)
        Usage(what, text);
    return one[0];
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    Options& o = line.options;
    o.coders = ParseCoders("all");
    o.modes = {0, 1};
    ParseIntList("2-12,16", 1, 1 << 20, &o.ns);
    ParseIntList("1-3", 0, 20, &o.rounds);
    int first = 1;
    // The word counts only as the first argument. Later on it is an ordinary input, and a folder
    // of that name can be given first as ./merge.
    if (argc > 1 && std::strcmp(argv[1], "merge") == 0) {
        line.command = Command::merge;
        first = 2;
    }
    bool outGiven = false;
    // Copied before the walk, so the record is complete whatever the options do; RunMerge writes
    // it into the merged folder's meta.json.
    for (int i = 1; i < argc; ++i) line.arguments.push_back(argv[i]);
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        std::string value;
        bool hasValue = false;
        if (arg.rfind("--", 0) == 0) {
            // Split at the first '=', so --out=a=b gives the value a=b. Arguments without a
            // leading -- are left whole, since a path may contain '='.
            const std::size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
                arg = arg.substr(0, equals);
                hasValue = true;
            }
        }
        // Gives the text after '=' or else takes the next argument, whatever it looks like. It
        // moves the loop's own `i`, so that the value is not read again as an input; it must
        // therefore be called just once for an option.
        auto next = [&]() -> std::string {
            if (hasValue) return value;
            if (i + 1 >= argc) Usage("a value is needed after", arg);
            return argv[++i];
        };
        // Refuses forms such as --force=no, which would otherwise switch the option on.
        auto flag = [&]() {
            if (hasValue) Usage("no value is taken by", arg);
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            line.command = Command::help;
            return line;
        } else if (arg == "--version") {
            line.command = Command::version;
            return line;
        } else if (arg == "--out") {
            o.out = next();
            if (o.out.empty()) Usage("--out takes a folder, not", o.out);
            outGiven = true;
        } else if (arg == "--force") {
            o.force = flag();
        } else if (line.command == Command::merge) {
            // This branch stands after the options that merge shares with a sweep and before all
            // the others, so every further option beginning with -- is refused here.
            if (arg.rfind("--", 0) == 0) Usage("merge takes only folders, --out and --force, not", arg);
            if (arg.empty()) Usage("merge takes folders, not", arg);
            o.inputs.push_back(arg);
        } else if (arg == "--coders") {
            o.coders = ParseCoders(next());
        } else if (arg == "--modes") {
            o.modes = ParseModes(next());
        } else if (arg == "--n") {
            const std::string text = next();
            if (!ParseIntList(text, 1, 1 << 20, &o.ns)) Usage("--n takes numbers and ranges such as 2-12,16, not", text);
        } else if (arg == "--rounds") {
            const std::string text = next();
            // The bounds are the same as those ParseMeta sets for `rounds`; a wider range here
            // would let a sweep write a meta.json that cannot be read back.
            if (!ParseIntList(text, 0, 1000, &o.rounds))
                Usage("--rounds takes numbers and ranges such as 1-3, not", text);
        } else if (arg == "--jobs") {
            o.jobs = ParsePositive(next(), "--jobs takes a positive number, not");
        } else if (arg == "--files") {
            o.files = flag();
        } else if (arg == "--previews") {
            o.previews = flag();
        } else if (arg == "--resume") {
            o.resume = flag();
        } else if (arg == "--jxl-effort") {
            o.baselines.jxlEffort = ParsePositive(next(), "--jxl-effort takes a number from 1 to 9, not", 9);
        } else if (arg == "--png-effort") {
            o.baselines.pngSearch = flag();
        } else if (arg == "--shard") {
            const std::string text = next();
            int K = 0, M = 0;
            char extra = 0;
            // The %c catches a tail: "2/3" converts two fields, "2/3x" three. sscanf itself skips
            // leading blanks and takes a sign, so the first character is tested for a digit.
            if (std::sscanf(text.c_str(), "%d/%d%c", &K, &M, &extra) != 2 || M < 1 || K < 1 || K > M ||
                !(text[0] >= '0' && text[0] <= '9'))
                Usage("--shard takes K/M with 1 <= K <= M, not", text);
            o.shard = K;
            o.shards = M;
        } else if (arg.rfind("--", 0) == 0 || (arg.size() > 1 && arg[0] == '-')) {
            Usage("unknown option", arg);
        } else {
            // A lone "-" also arrives here, since the test above asks for more than one character.
            o.inputs.push_back(arg);
        }
    }
    if (o.inputs.empty())
        Fatal("ERROR: %s\n%s", line.command == Command::merge ? "no folder to merge." : "no image or folder given.",
              kUsage);
    if (o.resume && o.force) Usage("--resume goes on with a sweep and --force starts it afresh: give one, not", "--force");
    // A sweep may fall back on the default folder, and o.out alone cannot tell whether it was
    // given, hence the flag.
    if (line.command == Command::merge && !outGiven) Fatal("ERROR: merge needs --out DIR.\n%s", kUsage);
    // Zero means that --jobs was not given, as ParsePositive asks for at least 1.
    if (o.jobs == 0) o.jobs = parallel::UsableCores();
    // Other code relies on this '/': HeldResultsFile appends file names directly, and RunMerge
    // cuts off the last character.
    if (!o.out.empty() && o.out.back() != '/') o.out += '/';
    return line;
}

}  // namespace sweep
