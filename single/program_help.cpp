/*
 * Builds the help text of a single-pass program as one string: the caller's summary, the arguments
 * with their ranges, and the answer line. Nothing is printed here; HelpOf keeps the string in a
 * static, so the pointer it hands out stays valid.
 */
#include "single/program_help.hpp"

namespace single {

std::string SinglePassHelpText(const char* summary, int minimumN, bool reportsBpp) {
    // Serves both ranges: N stops at Q - 1, so Q starts one above the minimum. With minimumN 2 the
    // text reads "2 + 1 up to" for Q and "2 to Q - 1" for N.
    const std::string n = std::to_string(minimumN);
    return std::string("Codes the Mojette projections of an image with ") + summary + ".\n\n" +
           "  P      image width: the file's width exactly (1 or more)\n"
           "  Q      rows coded: " +
           n +
           " + 1 up to the file's height (its top Q rows are coded)\n"
           "  IMAGE  greyscale PGM/PNM file (P2 or P5; colour files keep their blue sample)\n"
           "  N      projections, directions (p, 1): " +
           n +
           " to Q - 1\n"
           "  TYPE   0 INTRA (each projection by itself) or 1 INTER (from the next projection)\n\n"
           "Prints the entropy block of the image and of the coded bins, then the answer:\n"
           "  Intra-enc. (or Inter-enc.) compression ratio = A  or  B" +
           (reportsBpp ? " (bpp)" : "") +
           "\n"
           "(A: percent of the image's own entropy; B: percent of 8 bits a pixel.)\n"
           "Writes ./output/image.pgm and ./output/projINTRA-<i>.pgm or projINTER-<i>.pgm, the residuals\n"
           "of projection i (|p_i| wide, Q + N - 1 rows). ./output/ must exist.\n";
}

}  // namespace single
