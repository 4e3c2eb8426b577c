#pragma once
// The pieces of the Python module `mojette._mojette`, one file each. The
// public names, their checks on Python's side and their docstrings are in
// python/mojette/__init__.py; these are the calls under them. Every call
// takes its arrays already checked there: 2-D, C-contiguous, of C ints.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <vector>

namespace mojette_python {

namespace py = pybind11;

using IntArray = py::array_t<int, py::array::c_style>;

// An image's grey levels copied out of its array, so that the C++ runs
// without the GIL on memory that Python code cannot change meanwhile.
struct Pixels {
    std::vector<int> values;  // row after row
    int width = 0, height = 0;
};
Pixels CopyPixels(const IntArray& image);

// A height by width array of `values`: uint8 when `maxval` is at most 255,
// uint16 up to 65535, int32 above.
py::array ImageArray(const std::vector<int>& values, int width, int height, long maxval);

void BindRun(py::module_& m);
void BindTransform(py::module_& m);
void BindCodec(py::module_& m);
void BindImages(py::module_& m);
void BindSweep(py::module_& m);

}  // namespace mojette_python
