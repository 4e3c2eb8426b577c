#pragma once
// A single-pass coder's run as its coded file needs it (single/file_coder.hpp
// makes one from a program whose rules have an inverse): the registry entry
// carries it, the codec's file calls it (codec/single_pass_file.cpp).
#include <vector>

namespace mojette {

// Where the residuals lie in the run's N + 1 slots of `stride` cells.
struct FileLayout {
    int N = 0;
    long stride = 0;
    std::vector<long> bins;       // per projection, from the slot's start
    std::vector<int> rowLengths;  // |p_i|, the row of the residual coder's context
    long sideCells = 0;           // the window cells its decoder is sent
    bool mapped = false;          // the bins hold codes 0, 1, 2 ... that already fold a residual's sign in
    long largestCell = 0;         // no side cell is larger (a projected cell's largest)
    long smallestCell = -1;       // nor smaller (a tail's)
    bool choices = false;         // the side cells end with a count of choices and the choices
};

struct FileCoder {
    bool inter = false;  // INTER writes a file too
    // Refuses, with the program's message, arguments it refuses.
    FileLayout (*layout)(int mode, int P, int Q, int N) = nullptr;
    // The slots as the predictor leaves them, and the side cells.
    void (*predict)(int mode, const int* pixels, int P, int Q, int N, std::vector<int>& slots,
                    std::vector<int>& side) = nullptr;
    // The slots of a blank image: bins 0, every cell past them as the projection leaves it.
    void (*blank)(int mode, int P, int Q, int N, std::vector<int>& slots) = nullptr;
    // The image, from slots whose bins hold the residuals.
    std::vector<int> (*rebuild)(int mode, int P, int Q, int N, std::vector<int>& slots,
                                const std::vector<int>& side) = nullptr;
};

}  // namespace mojette
