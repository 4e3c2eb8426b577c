// The Python module's C++ part: the suite's calls on numpy arrays, every
// refusal as mojette.Error carrying the suite's "ERROR: ..." line.
#include <algorithm>
#include <string>

#include "lib/fatal.hpp"
#include "python/bindings.hpp"

namespace mojette_python {

Pixels CopyPixels(const IntArray& image) {
    if (image.ndim() != 2) Fatal("ERROR: an image is a 2-D array of rows and columns.\n");
    Pixels pixels;
    pixels.height = static_cast<int>(image.shape(0));
    pixels.width = static_cast<int>(image.shape(1));
    pixels.values.assign(image.data(), image.data() + image.size());
    return pixels;
}

py::array ImageArray(const std::vector<int>& values, int width, int height, long maxval) {
    const std::vector<py::ssize_t> shape{height, width};
    auto fill = [&](auto array) {
        std::copy(values.begin(), values.end(), array.mutable_data());
        return py::array(std::move(array));
    };
    if (maxval <= 255) return fill(py::array_t<std::uint8_t>(shape));
    if (maxval <= 65535) return fill(py::array_t<std::uint16_t>(shape));
    return fill(py::array_t<int>(shape));
}

namespace {

// The message's first line: the refusal, without the usage text that a
// command line's refusal adds for its programs.
std::string FirstLine(const char* message) {
    std::string line = message;
    line.erase(std::min(line.find('\n'), line.size()));
    return line;
}

}  // namespace

}  // namespace mojette_python

PYBIND11_MODULE(_mojette, m) {
    namespace py = pybind11;
    using namespace mojette_python;
    m.doc() = "The Mojette coding suite's calls; use the package mojette.";
    m.attr("__version__") = MOJETTE_VERSION;
    static py::exception<FatalError> error(m, "Error", PyExc_ValueError);
    py::register_exception_translator([](std::exception_ptr thrown) {
        try {
            if (thrown) std::rethrow_exception(thrown);
        } catch (const FatalError& e) {
            PyErr_SetString(error.ptr(), FirstLine(e.what()).c_str());
        }
    });
    BindRun(m);
    BindTransform(m);
    BindCodec(m);
    BindImages(m);
    BindSweep(m);
}
