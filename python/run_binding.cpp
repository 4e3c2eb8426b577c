// mojette.run: one coder's run on an array, the figures its program prints.
#include <pybind11/stl.h>

#include <cstdio>
#include <optional>
#include <string>

#include "coders/coder_call.hpp"
#include "lib/fatal.hpp"
#include "python/bindings.hpp"
#include "python/coder_names.hpp"

namespace mojette_python {

namespace {

// What a run was asked, beside what it found.
struct Run {
    // The suite's own spelling from CoderName, not the text the caller passed.
    std::string coder;
    int n = 0, width = 0, height = 0;
    // RunOne fills exactly one of mode and rounds. __repr__ relies on it: it reads rounds without
    // a test whenever mode is empty.
    std::optional<std::string> mode;  // the single-pass coders
    std::optional<int> rounds;        // ctxcodec, ctxrounds, ctxrounds2
    mojette::CoderResult figures;
};

// The compression type or number of rounds of the request, from the one of
// mode and rounds that the coder takes.
int ModeOrRounds(mojette::Coder coder, const std::optional<std::string>& mode, std::optional<int> rounds) {
    // Taken from the coder itself so that the refusals below name it as the suite does.
    const char* name = mojette::CoderName(coder);
    if (mojette::TakesRounds(coder)) {
        if (mode) Fatal("ERROR: %s takes rounds=R, not a mode.\n", name);
        // A round coder has no default here, whereas a missing mode falls back to intra further
        // down.
        if (!rounds) Fatal("ERROR: %s needs rounds=R, its number of rounds.\n", name);
        return *rounds;
    }
    if (rounds) Fatal("ERROR: %s takes mode='intra' or 'inter', not rounds.\n", name);
    // The request carries the mode as a number, 0 for intra and 1 for inter; RunOne turns the same
    // numbers back into words for the result, so the two places must agree.
    const std::string m = mode.value_or("intra");
    if (m == "intra") return 0;
    if (m == "inter") return 1;
    Fatal("ERROR: mode is 'intra' or 'inter', not '%s'.\n", m.c_str());
}

// Refuses bad arguments and copies the image while the GIL is held, then runs the coder without
// it. A refused coder, mode, rounds or thread count therefore costs no copy of the image.
Run RunOne(const std::string& coderName, const IntArray& image, int n, const std::optional<std::string>& mode,
           std::optional<int> rounds, int threads, bool verbose) {
    const mojette::Coder coder = CoderNamed(coderName);
    const int modeOrRounds = ModeOrRounds(coder, mode, rounds);
    if (threads < 0) Fatal("ERROR: threads is 0 (every core) or a positive count, not %d.\n", threads);
    const Pixels pixels = CopyPixels(image);
    // The values follow the order of Run's fields; the three empty braces are mode, rounds and
    // figures. Moving a field in Run means changing this line too.
    Run run{mojette::CoderName(coder), n, pixels.width, pixels.height, {}, {}, {}};
    if (mojette::TakesRounds(coder))
        run.rounds = modeOrRounds;
    else
        run.mode = modeOrRounds == 0 ? "intra" : "inter";
    const mojette::CoderRequest request{coder, pixels.width, pixels.height, n, modeOrRounds, threads};
    // The view only points into the values of pixels, so pixels has to stay alive and unchanged
    // until RunCoder returns.
    const mojette::ImageView view{pixels.values.data(), pixels.width, pixels.height};
    // The GIL stays released to the end of the function, so nothing below may touch a Python
    // object. It is taken again when this guard is destroyed, on return or on an exception, before
    // pybind11 builds the Python result or raises the error.
    py::gil_scoped_release unlocked;
    // The programs' lines only when asked; never a file.
    const Outputs outputs{verbose ? Reporter(stdout) : Reporter::Silent(), FileSink::None()};
    run.figures = mojette::RunCoder(request, view, outputs);
    // C's stdout has a buffer apart from the one Python's print uses. Flushing it here puts the
    // program's lines out before the caller prints anything after the run.
    if (verbose) std::fflush(stdout);
    return run;
}

// The dict holds Python values converted from the block, so it stays valid after the block is
// gone.
py::dict BlockDict(const EntropyBlock& b) {
    py::dict d;
    d["count"] = b.count;
    d["smallest"] = b.smallest;
    d["largest"] = b.largest;
    d["symbols"] = b.symbols;
    d["sum"] = b.sum;
    d["entropy"] = b.entropy;
    return d;
}

// A figure of the run's record, as a read-only attribute.
template <auto member>
auto Figure() {
    // The figures sit one level down, inside Run::figures, where def_readonly on Run cannot reach
    // them. The lambda returns by value, so each read of entropies gives Python a new list of
    // copied blocks.
    return [](const Run& r) { return r.figures.*member; };
}

py::object Rebuilt(const Run& r) {
    // None tells a coder that makes no rebuild check apart from one whose check failed, which
    // gives False.
    if (!r.figures.checksRebuild) return py::none();
    return py::bool_(r.figures.rebuilt);
}

// The keys repeat the attribute names bound in BindRun by hand, so a figure added there has to be
// added here as well.
py::dict RunDict(const Run& r) {
    const mojette::CoderResult& f = r.figures;
    py::dict d;
    d["coder"] = r.coder;
    // An empty optional becomes None through pybind11/stl.h, so both keys are present for every
    // coder.
    d["mode"] = r.mode;
    d["rounds"] = r.rounds;
    d["n"] = r.n;
    d["width"] = r.width;
    d["height"] = r.height;
    d["pixels"] = f.pixels;
    d["bins"] = f.bins;
    d["image_bits"] = f.imageBits;
    d["coded_bits"] = f.codedBits;
    d["ratio_image"] = f.ratioImage;
    d["ratio_raw"] = f.ratioRaw;
    d["bpp"] = f.bpp;
    d["bpb"] = f.bpb;
    d["bins_per_pixel"] = f.binsPerPixel;
    d["outliers"] = f.outliers;
    d["extra"] = f.extra;
    d["rebuilt"] = Rebuilt(r);
    py::list blocks;
    for (const EntropyBlock& b : f.entropies) blocks.append(BlockDict(b));
    d["entropies"] = blocks;
    return d;
}

}  // namespace

void BindRun(py::module_& m) {
    // Registering the type lets the list behind Result.entropies convert its elements. No
    // constructor is bound, here or for Result, so Python code cannot make either one itself.
    py::class_<EntropyBlock>(m, "EntropyBlock",
                             "One entropy block the program prints: a run of values, its count, range, number "
                             "of distinct values, sum of probabilities and zeroth-order entropy (bits a value).")
        .def_readonly("count", &EntropyBlock::count)
        .def_readonly("smallest", &EntropyBlock::smallest)
        .def_readonly("largest", &EntropyBlock::largest)
        .def_readonly("symbols", &EntropyBlock::symbols)
        .def_readonly("sum", &EntropyBlock::sum)
        .def_readonly("entropy", &EntropyBlock::entropy)
        .def("as_dict", &BlockDict, "The block as a dict of its attributes.")
        .def("__repr__", [](const EntropyBlock& b) {
            // Python's repr writes the shortest text that reads back as the same number: 0.5 shows
            // as 0.5, where std::to_string would give 0.500000.
            return "EntropyBlock(count=" + std::to_string(b.count) +
                   ", entropy=" + py::repr(py::float_(b.entropy)).cast<std::string>() + ")";
        });

    py::class_<Run>(m, "Result",
                    "A coder's run: what was asked (coder, mode or rounds, n, width, height) and every figure "
                    "the program prints.")
        .def_readonly("coder", &Run::coder)
        .def_readonly("mode", &Run::mode, "'intra' or 'inter' for the single-pass coders, else None")
        .def_readonly("rounds", &Run::rounds,
                      "the number of rounds of ctxcodec, ctxrounds and ctxrounds2, else None")
        .def_readonly("n", &Run::n)
        .def_readonly("width", &Run::width)
        .def_readonly("height", &Run::height)
        .def_property_readonly("entropies", Figure<&mojette::CoderResult::entropies>(),
                               "every entropy block, in the order the program prints them")
        .def_property_readonly("pixels", Figure<&mojette::CoderResult::pixels>(), "P * Q")
        .def_property_readonly("bins", Figure<&mojette::CoderResult::bins>(), "the values the coded figure counts")
        .def_property_readonly("image_bits", Figure<&mojette::CoderResult::imageBits>(),
                               "pixels times the image's zeroth-order entropy")
        .def_property_readonly("coded_bits", Figure<&mojette::CoderResult::codedBits>(),
                               "bins times the coded values' entropy")
        .def_property_readonly("ratio_image", Figure<&mojette::CoderResult::ratioImage>(),
                               "coded bits as a percentage of the image's bits")
        .def_property_readonly("ratio_raw", Figure<&mojette::CoderResult::ratioRaw>(),
                               "coded bits as a percentage of 8 bits a pixel")
        .def_property_readonly("bpp", Figure<&mojette::CoderResult::bpp>(), "coded bits per pixel")
        .def_property_readonly("bpb", Figure<&mojette::CoderResult::bpb>(), "coded bits per coded value")
        .def_property_readonly("bins_per_pixel", Figure<&mojette::CoderResult::binsPerPixel>())
        .def_property_readonly("outliers", Figure<&mojette::CoderResult::outliers>(),
                               "context coders: codes past 255")
        .def_property_readonly("extra", Figure<&mojette::CoderResult::extra>(),
                               "context coders: ints of extra data")
        .def_property_readonly("rebuilt", &Rebuilt,
                               "ctxcodec: True when the image decoded again equals the input; None for the others")
        .def("as_dict", &RunDict, "Every attribute in a dict, the entropy blocks as dicts.")
        .def("__repr__", [](const Run& r) {
            // A single-pass run shows its mode, such as intra; a run of 5 rounds has no mode and
            // shows rounds=5.
            const std::string form = r.mode ? *r.mode : "rounds=" + std::to_string(*r.rounds);
            return "Result(" + r.coder + ", " + form + ", n=" + std::to_string(r.n) +
                   ", bpp=" + py::repr(py::float_(r.figures.bpp)).cast<std::string>() + ")";
        });

    // No argument has a default at this level, so the caller passes all seven, with None for
    // whichever of mode and rounds it leaves out.
    m.def("_run", &RunOne, py::arg("coder"), py::arg("image"), py::arg("n"), py::arg("mode"), py::arg("rounds"),
          py::arg("threads"), py::arg("verbose"));
    m.def("coders", &CoderNames, "The names of the coders, as run() and sweep() take them.");
}

}  // namespace mojette_python
