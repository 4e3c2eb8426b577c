// mojette.read_image: an image file as the experiment runner reads it.
#include <string>

#include "input/image_input.hpp"
#include "python/bindings.hpp"

namespace mojette_python {

namespace {

py::array ReadImage(const std::string& path) {
    InputImage image;
    {
        py::gil_scoped_release unlocked;
        image = ReadInputImage(path);
    }
    return ImageArray(image.pixels, image.width, image.height, image.maxval);
}

}  // namespace

void BindImages(py::module_& m) { m.def("_read_image", &ReadImage, py::arg("path")); }

}  // namespace mojette_python
