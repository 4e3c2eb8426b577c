// mojette.encode and mojette.decode: the coded file as bytes, through the
// coded file's own two calls and nothing else, so that whatever coders those
// come to take, the module takes too.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "codec/auto_choice.hpp"
#include "codec/codec.hpp"
#include "codec/container.hpp"
#include "codec/peel_order_file.hpp"
#include "codec/single_pass_file.hpp"
#include "coders/coder_call.hpp"
#include "lib/fatal.hpp"
#include "python/bindings.hpp"

namespace mojette_python {

namespace {

// Given values of 0 (n, rounds, bandRows) or -1 (mode) are those the caller
// leaves open: to the encoder's own choice for coder 'auto', to the
// encoder's defaults for a named coder, as mojette-encode takes them.
std::vector<std::uint8_t> EncodeWith(Pixels p, const std::string& coder, int n, int rounds, int mode,
                                     int bandRows, int maxval) {
    if (bandRows < 0) Fatal("ERROR: band_rows takes 1 row or more, not %d.\n", bandRows);
    if (bandRows > 0 && coder != "auto" && coder != "peel")
        Fatal("ERROR: band_rows is the peel order's; %s codes no bands.\n", coder.c_str());
    if (coder == "auto") {
        codec::AutoLimits limits;
        limits.N = n;
        limits.rounds = rounds;
        limits.mode = mode;
        limits.bandRows = bandRows;
        if (rounds > 0 && mode >= 0)
            Fatal("ERROR: mode names a single-pass coder's mode and rounds ctxcodec's rounds: give one of them.\n");
        return codec::EncodeAuto(std::move(p.values), p.width, p.height, maxval, limits).file;
    }
    if (coder == "peel") {
        if (rounds > 0 || mode >= 0) Fatal("ERROR: peel takes n alone, not a mode or rounds.\n");
        return codec::EncodePeelOrder(p.values.data(), p.width, p.height, n > 0 ? n : codec::kDefaultPeelProjections,
                                      maxval, nullptr, bandRows);
    }
    mojette::CoderRequest r;
    if (!mojette::CoderFromName(coder, &r.coder) || codec::CoderIdOf(r.coder) < 0)
        Fatal("ERROR: the coded file takes coder 'auto' or a coder that writes a file (ctxcodec, gapcode, "
              "caliccode, dpcm3code, lococode, lococode2, stcode, stdcode, ctxcode, ctxrounds, ctxrounds2) or 'peel', not '%s'.\n",
              coder.c_str());
    const bool takesRounds = mojette::TakesRounds(r.coder);
    if (takesRounds && mode >= 0) Fatal("ERROR: %s takes rounds=R, not a mode.\n", coder.c_str());
    if (!takesRounds && rounds > 0) Fatal("ERROR: %s takes mode='intra' or 'inter', not rounds.\n", coder.c_str());
    r.P = p.width;
    r.Q = p.height;
    r.N = n > 0 ? n : codec::kDefaultProjections;
    r.modeOrRounds = takesRounds ? (rounds > 0 ? rounds : codec::kDefaultRounds) : (mode >= 0 ? mode : codec::kIntraMode);
    return codec::EncodeImage(r, std::move(p.values), maxval);
}

py::bytes Encode(const IntArray& image, const std::string& coder, int n, int rounds, int mode, int bandRows,
                 int maxval) {
    Pixels pixels = CopyPixels(image);
    std::vector<std::uint8_t> file;
    {
        py::gil_scoped_release unlocked;
        file = EncodeWith(std::move(pixels), coder, n, rounds, mode, bandRows, maxval);
    }
    return py::bytes(reinterpret_cast<const char*>(file.data()), file.size());
}

py::array Decode(const py::bytes& data) {
    const std::string bytes = data;  // a copy that the C++ reads without the GIL
    codec::Image image;
    {
        py::gil_scoped_release unlocked;
        image = codec::DecodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    return ImageArray(image.pixels, image.width, image.height, image.maxval);
}

}  // namespace

void BindCodec(py::module_& m) {
    m.attr("_default_n") = codec::kDefaultProjections;
    m.attr("_default_rounds") = codec::kDefaultRounds;
    m.def("_encode", &Encode, py::arg("image"), py::arg("coder"), py::arg("n"), py::arg("rounds"), py::arg("mode"),
          py::arg("band_rows"), py::arg("maxval"));
    m.def("_decode", &Decode, py::arg("data"));
}

}  // namespace mojette_python
