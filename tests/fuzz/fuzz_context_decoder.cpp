// ctxcodec's context decoder fed damaged streams. The setup codes four small
// images with the context coder, as ctxcodec lays its rounds out: a final
// round alone, a continuing round with a list of escaped codes and one
// without (the next image placed after the data, as the decoder expects it),
// and a final round after a continuing one. The fuzz input picks a stream and
// damages it; the decoder either decodes it or refuses it with one
// "ERROR: ..." line, never reading or writing outside the stream or the
// projection buffer (both sized exactly), and what it hands back lies within
// the stream. An undamaged stream must decode to every projected bin.
//
// Input: byte 0 picks the stream; then 4 bytes per edit: position (2 bytes,
// little endian, taken modulo the length), operation (set, insert, erase,
// cut the stream there) and a value byte, read through kValues for the
// values that the stream's layout gives a meaning.
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "context/coded_stream.hpp"
#include "context/context_coder.hpp"
#include "context/context_decoder.hpp"
#include "lib/fatal.hpp"
#include "lib/mojette/projection.hpp"
#include "report/reporter.hpp"
#include "single/directions.hpp"
#include "single/raster.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "tests/support/projected_image.hpp"

namespace {

using test_projections::Project;
using test_projections::Projected;

std::vector<int> Noise(int P, int Q, unsigned seed) {
    std::vector<int> image(static_cast<std::size_t>(P) * Q);
    unsigned state = seed;
    for (int& v : image) {
        state = state * 1103515245u + 12345u;
        v = static_cast<int>((state >> 16) & 0xff);
    }
    return image;
}

std::vector<int> Smooth(int P, int Q) {
    std::vector<int> image(static_cast<std::size_t>(P) * Q);
    for (int y = 0; y < Q; ++y)
        for (int x = 0; x < P; ++x) image[static_cast<std::size_t>(y) * P + x] = (x * 3 + y * 5 + (x * y) % 17) % 256;
    return image;
}

// An image of 100 with one corner of 160: with N = 2 no code exceeds 255,
// so the continuing round's list is empty.
std::vector<int> Quiet(int P, int Q) {
    std::vector<int> image(static_cast<std::size_t>(P) * Q, 100);
    image[0] = 160;
    return image;
}

// Codes one round after `stream`'s ints; a continuing round (flag 1) gets
// the next image placed after its data.
void CodeRound(Projected& pr, std::vector<int>& stream, int flag) {
    std::vector<int> next(static_cast<std::size_t>(pr.params[pr.N - 1].p) * pr.rows, 0);
    const long position = static_cast<long>(stream.size());
    const long size = ctxcodec::inter_CONTEXT_prediction(next.data(), static_cast<long>(next.size()), stream,
                                                         position, pr.cells.data(), pr.params.data(), pr.N,
                                                         pr.rows, pr.maxBins, flag);
    stream.resize(static_cast<std::size_t>(position + size));
    if (flag != 0) stream.insert(stream.end(), next.begin(), next.end());
}

struct CodedCase {
    Projected pr;
    std::vector<int> stream;
    int flag = 0;
    long earlier = 0;  // what an undamaged decoding hands back
};

std::vector<CodedCase> CodeCases() {
    std::vector<CodedCase> cases(4);
    cases[0].pr = Project(Noise(12, 8, 5), 12, 8, 3);
    CodeRound(cases[0].pr, cases[0].stream, 0);

    cases[1].pr = Project(Noise(20, 12, 9), 20, 12, 3);
    cases[1].flag = 1;
    CodeRound(cases[1].pr, cases[1].stream, 1);

    cases[2].pr = Project(Quiet(12, 8), 12, 8, 2);
    cases[2].flag = 1;
    CodeRound(cases[2].pr, cases[2].stream, 1);

    // An earlier continuing round, its next image left out as ctxcodec
    // leaves it, then a final round.
    Projected earlier = Project(Noise(20, 12, 9), 20, 12, 3);
    std::vector<int> next(static_cast<std::size_t>(earlier.params[2].p) * earlier.rows, 0);
    cases[3].earlier = ctxcodec::inter_CONTEXT_prediction(next.data(), static_cast<long>(next.size()),
                                                          cases[3].stream, 0, earlier.cells.data(),
                                                          earlier.params.data(), 3, earlier.rows, earlier.maxBins, 1);
    cases[3].stream.resize(static_cast<std::size_t>(cases[3].earlier));
    cases[3].pr = Project(Smooth(16, 10), 16, 10, 4);
    CodeRound(cases[3].pr, cases[3].stream, 0);

    // The streams must hold what their names say: a list closes the data of
    // the round with one, 1001 alone that of the round without.
    for (int k : {1, 2}) {
        const Projected& pr = cases[k].pr;
        const std::size_t image = static_cast<std::size_t>(pr.params[pr.N - 1].p) * pr.rows;
        const int closing = cases[k].stream[cases[k].stream.size() - image - 1];
        if (closing != (k == 1 ? kListBracket : kProjectionEnd)) std::abort();
    }
    if (cases[3].stream[static_cast<std::size_t>(cases[3].earlier) - 1] != kListBracket) std::abort();
    return cases;
}

// The coder writes its next image under ./output/: code in a folder of our own.
std::vector<CodedCase> CodeCasesAside() {
    char* here = getcwd(nullptr, 0);
    char folder[] = "/tmp/mojette-fuzz-coder-XXXXXX";
    if (!here || !mkdtemp(folder) || chdir(folder) != 0) std::abort();
    std::vector<CodedCase> cases = CodeCases();
    if (chdir(here) != 0 || rmdir(folder) != 0) std::abort();
    std::free(here);
    return cases;
}

const int kValues[] = {0, 1, 2, 127, 128, 254, 255, 256, 257, 510, 511, 512, 764, 765, 766, 998,
                       kListBracket, kEscapeValue, kProjectionEnd, 1002, 1020, 1021, 65535, -1, -2, -256,
                       INT_MAX, INT_MAX - 255, INT_MIN, INT_MIN + 1};

int ValueOf(std::uint8_t byte) {
    constexpr int kSpecial = sizeof kValues / sizeof kValues[0];
    return byte < kSpecial ? kValues[byte] : byte - kSpecial;
}

// Every raster cell the decoder rebuilds holds the projected bin.
void CheckRebuilt(const CodedCase& c, const std::vector<int>& decoded) {
    const single::ProjectionBuffer buffer(const_cast<int*>(c.pr.cells.data()), c.pr.N, c.pr.maxBins);
    for (int i = 0; i < c.pr.N; ++i) {
        const single::Raster r = single::RasterOf(buffer, c.pr.params.data(), i, c.pr.rows, c.pr.params[i].p);
        for (long k = r.start; k < r.start + r.cells; ++k)
            if (decoded[k] != c.pr.cells[k]) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::SilenceStandardOutput();
    static const std::vector<CodedCase> cases = CodeCasesAside();
    if (size == 0) return 0;
    const CodedCase& c = cases[data[0] % cases.size()];
    std::vector<int> stream = c.stream;
    const std::size_t edits = (size - 1) / 4;
    for (std::size_t k = 0; k < edits; ++k) {
        const std::uint8_t* e = data + 1 + 4 * k;
        const std::size_t at = static_cast<std::size_t>(e[0] | e[1] << 8);
        const int value = ValueOf(e[3]);
        switch (e[2] % 4) {
            case 0: if (!stream.empty()) stream[at % stream.size()] = value; break;
            case 1: stream.insert(stream.begin() + static_cast<long>(at % (stream.size() + 1)), value); break;
            case 2: if (!stream.empty()) stream.erase(stream.begin() + static_cast<long>(at % stream.size())); break;
            default: stream.resize(at % (stream.size() + 1)); break;
        }
    }
    // Copied into a buffer of exactly its length: one int past the stream is
    // outside any allocation.
    std::vector<int> exact(stream.begin(), stream.end());
    const long length = static_cast<long>(exact.size());
    std::vector<int> decoded(c.pr.cells.size(), 7777);
    try {
        const long left = inter_CONTEXT_reconstruction(decoded.data(), exact.data(), length, c.pr.params.data(), c.pr.N,
                                                       c.pr.rows, c.pr.maxBins, c.flag, Reporter::Silent());
        if (left < 0 || left > length) std::abort();
        if (edits == 0) {
            CheckRebuilt(c, decoded);
            if (c.flag == 0 && left != c.earlier) std::abort();
        }
    } catch (const FatalError& e) {
        if (edits == 0) std::abort();
        fuzzing::CheckRefusal(e);
    }
    return 0;
}
