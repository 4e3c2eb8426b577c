// Input that would send the k-theta routines outside their buffers, or into
// an endless search, is refused with a message naming the fault.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/fatal.hpp"
#include "lib/geometry/kplane.hpp"
#include "lib/geometry/kth_transform.hpp"
#include "lib/geometry/ktheta.hpp"
#include "lib/geometry/ktheta_pgm.hpp"
#include "lib/geometry/ktheta_zoom.hpp"
#include "lib/geometry/pack_k_to_t.hpp"
#include "lib/geometry/proj_gauss.hpp"
#include "tests/support/support.hpp"

namespace {

// A set for size N has N + 1 directions, at positions 0 to N, and the messages below count
// positions the same way.
std::vector<ProjVector> GaussSet(int N) {
    std::vector<ProjVector> set(N + 1);
    ProjGauss(set.data(), N);
    return set;
}

// One refused call: a label for the failure trace, the call itself, and the whole message it must
// give, line end included.
struct ErrorCase {
    const char* what;
    std::function<void()> body;
    std::string message;
};

// Good sets are spoiled in one field each, and each spoiled set goes to a routine that must notice
// that field. The remaining cases use good sets with a bad size, window or plane number.
TEST(KthetaErrors, RefusedWithAClearMessage) {
    // The 400 ones serve as the 20 x 20 image that the window and zoom cases name; the size 5
    // calls need just 25 of them.
    std::vector<int> buffer(20000, 0), image(400, 1);
    std::vector<ProjVector> five = GaussSet(5), four = GaussSet(4), seven = GaussSet(7);
    std::vector<ProjVector> wrongN = five;
    // For (2, 1) and size 5 the bin count is (2 + 1) * (5 - 1) + 1 = 13, so 12 is wrong by one
    // only.
    wrongN[2].n = 12;
    std::vector<ProjVector> downward = five;
    downward[1].y = -1;
    std::vector<ProjVector> noInverse = five;
    // The finite Radon row needs y to be invertible modulo N, and 10 mod 5 is 0.
    noInverse[3].y = 10;  // a multiple of 5
    std::vector<ProjVector> badM = five;
    // m picks the output row, and rows for size 5 run from 0 to 5, so a row 6 would lie past the
    // packed block.
    badM[4].m = 6;
    // (5, 1) of an image of size 2 has 7 bins, more than the 4 of a k-plane row.
    std::vector<ProjVector> wide{{0, 1, 0, 1, 0, 2}, {1, 5, 1, 0, 11.3f, 7}, {2, 0, 1, 1, 90, 2}};
    std::vector<ProjVector> negativeBins = five;
    negativeBins[0].n = -1;
    // The lambdas hold references and run in the loop below, so the cases share these arrays and
    // sets; a call that went through could alter them for the cases after it. Two of the packing
    // cases pass a null array, so their checks must come before the first access to it.
    const std::vector<ErrorCase> cases{
        {"n not the bin count", [&] { KthTransform(buffer.data(), image.data(), wrongN.data(), 5); },
         "ERROR: KthTransform: the direction (2, 1) at position 2 has n = 12, but an image of size 5 "
         "gives it 13 bins.\n"},
        {"y < 0", [&] { KTheta(downward.data(), buffer.data(), image.data(), 5); },
         "ERROR: KTheta: the direction (1, -1) at position 1 has y < 0.\n"},
        {"more bins than a plane row", [&] { Kform(wide.data(), buffer.data(), image.data(), 2); },
         "ERROR: Kform: the direction (5, 1) at position 1 has 7 bins, more than the 4 that a "
         "k-plane array of size 2 holds.\n"},
        {"size 0", [&] { KInfo(five.data(), buffer.data(), 0); },
         "ERROR: KInfo needs an image size N from 1 to 46340, not 0.\n"},
        {"window past the right edge",
         [&] { KthTransWindow(buffer.data(), 5, image.data(), 20, five.data(), 16, 0); },
         "ERROR: KthTransWindow: the 5 x 5 window at (16, 0) does not fit in an image of width 20.\n"},
        {"window above the top",
         [&] { KthTransWindow(buffer.data(), 5, image.data(), 20, five.data(), 0, -1); },
         "ERROR: KthTransWindow: the 5 x 5 window at (0, -1) does not fit in an image of width 20.\n"},
        {"N not prime", [&] { PackKtoT(buffer.data(), four.data(), 4); },
         "ERROR: PackKtoT: N = 4 is not prime, so the set cannot be packed into finite Radon rows.\n"},
        {"N = 1", [&] { PackKtoTFloat(nullptr, five.data(), 1); },
         "ERROR: PackKtoTFloat: N = 1 is not prime, so the set cannot be packed into finite Radon "
         "rows.\n"},
        {"y without inverse", [&] { PackKtoTDouble(nullptr, noInverse.data(), 5); },
         "ERROR: PackKtoTDouble: the direction (1, 10) at position 3 has y = 10, which has no "
         "inverse modulo 5.\n"},
        {"m past N", [&] { PackKtoT(buffer.data(), badM.data(), 5); },
         "ERROR: PackKtoT: the direction (-1, 1) at position 4 has m = 6, outside 0 ... 5.\n"},
        {"K past the planes", [&] { Kconstruct(five.data(), buffer.data(), image.data(), 5, 5); },
         "ERROR: Kconstruct: K = 5 is outside 0 ... 4, the planes of a k-plane array of size 5.\n"},
        {"K negative", [&] { Kconstruct(five.data(), buffer.data(), image.data(), 5, -1); },
         "ERROR: Kconstruct: K = -1 is outside 0 ... 4, the planes of a k-plane array of size 5.\n"},
        {"zoom to a smaller size",
         [&] { KthetaZoom(buffer.data(), 5, five.data(), 7, seven.data(), image.data(), 20, 5, 5); },
         "ERROR: KthetaZoom: the small window (7) is larger than the large one (5).\n"},
        {"zoom past the top left",
         [&] { KthetaZoom(buffer.data(), 7, seven.data(), 5, five.data(), image.data(), 20, 1, 5); },
         "ERROR: KthetaZoom: the 7 x 7 window at (-1, 3) does not fit in an image of width 20.\n"},
        {"centred zoom past the right",
         [&] {
             // Here D = 7 - 5 = 2 and the corner moves by D / 2 = 1, from (15, 5) to (14, 4),
             // where 14 + 7 = 21 passes the width 20. KthetaZoom in the case above moves by the
             // whole D, which takes (1, 5) to (-1, 3).
             KthetaZoomCentered(buffer.data(), 7, seven.data(), 5, five.data(), image.data(), 20, 15, 5);
         },
         "ERROR: KthetaZoomCentered: the 7 x 7 window at (14, 4) does not fit in an image of width "
         "20.\n"},
        {"picture of negative bin count",
         [&] { WriteKThetaPGM("/nonexistent/x.pgm", buffer.data(), negativeBins.data(), 5); },
         "ERROR: WriteKThetaPGM: the direction at position 0 has n = -1.\n"},
    };
    for (const ErrorCase& c : cases) {
        // Names the case in a failure, since the message texts alone would not show which call
        // produced them.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(testing_support::FatalMessage(c.body), c.message);
    }
}

// A refused call leaves the caller's set and array as they were.
TEST(KthetaErrors, RefusalChangesNothing) {
    std::vector<ProjVector> set = GaussSet(5);
    // The fault sits at position 3, behind three good directions. A routine that checked each
    // direction just before projecting it would already have written rows by then.
    set[3].n = 1;
    const std::vector<ProjVector> before = set;
    std::vector<int> array(100, 7), image(25, 1);
    EXPECT_THROW(KthTransform(array.data(), image.data(), set.data(), 5), FatalError);
    // A successful KthTransform sorts the set by angle, which changes the order of the m values,
    // so comparing m shows whether the refused call had sorted first.
    for (int i = 0; i <= 5; ++i) EXPECT_EQ(set[i].m, before[i].m);
    // The fill of 7 differs from both a cleared array and an untouched fresh one, so clearing the
    // output ahead of the checks would show too.
    EXPECT_EQ(array, std::vector<int>(100, 7));
}

}  // namespace
