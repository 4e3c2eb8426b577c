// mojette.encode and mojette.decode: the coded file as bytes, through the
// coded file's own two calls and nothing else, so that whatever coders those
// come to take, the module takes too.
#include <cstdint>
#include <string>
#include <vector>

#include "codec/codec.hpp"
#include "lib/fatal.hpp"
#include "python/bindings.hpp"

namespace mojette_python {

namespace {

// The coders the coded file holds today: ctxcodec's stream, also its default.
void CheckFileCoder(const std::string& coder) {
    if (coder != "auto" && coder != "ctxcodec")
        Fatal("ERROR: the coded file takes coder 'auto' or 'ctxcodec', not '%s'.\n", coder.c_str());
}

py::bytes Encode(const IntArray& image, const std::string& coder, int n, int rounds, int maxval) {
    CheckFileCoder(coder);
    const Pixels pixels = CopyPixels(image);
    std::vector<std::uint8_t> file;
    {
        py::gil_scoped_release unlocked;
        file = codec::EncodeImage(pixels.values.data(), pixels.width, pixels.height, n, rounds, maxval);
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
    m.def("_encode", &Encode, py::arg("image"), py::arg("coder"), py::arg("n"), py::arg("rounds"),
          py::arg("maxval"));
    m.def("_decode", &Decode, py::arg("data"));
}

}  // namespace mojette_python
