/*
 * Holds the help of the listed coders as one constant table, looked up by a coder's integer value.
 * The paragraphs that programs share are macros that expand to string literals, which the compiler
 * joins with the neighbouring literals into a single text. One pair of macros serves the programs
 * that take a TYPE, the other pair those that take ROUNDS. The macros are undefined after the
 * table, as nothing else needs them.
 */
#include "coders/program_help.hpp"

namespace mojette {

namespace {

// The argument is turned into text by #, so it must be a bare number. With 3, the rows read "3 + 1
// up to the file's height" and the projections "3 to Q - 1". The closing blank line sets the
// arguments apart from the output paragraph that follows.
#define SINGLE_PASS_ARGUMENTS(minimumN)                                                                   \
    "  P      image width: the file's width exactly (1 or more)\n"                                       \
    "  Q      rows coded: " #minimumN " + 1 up to the file's height (its top Q rows are coded)\n"        \
    "  IMAGE  greyscale PGM/PNM file (P2 or P5; colour files keep their blue sample)\n"                   \
    "  N      projections, directions (p, 1): " #minimumN " to Q - 1\n"                                  \
    "  TYPE   0 INTRA (each projection by itself) or 1 INTER (from the next projection)\n\n"

// Here the argument is pasted as it is, so it must be a string literal for the joining to work.
// The indent and the line break come from the macro, so the answer carries neither.
#define SINGLE_PASS_OUTPUT(answer)                                                                        \
    "Prints the entropy block of the image and of the coded bins, then the answer:\n"                    \
    "  " answer "\n"                                                                                      \
    "(A: percent of the image's own entropy; B: percent of 8 bits a pixel.)\n"                            \
    "Writes ./output/image.pgm and ./output/projINTRA-<i>.pgm or projINTER-<i>.pgm, the residuals\n"      \
    "of projection i (|p_i| wide, Q + N - 1 rows). ./output/ must exist.\n"

// The range of rounds is a literal because it differs: ctxcodec needs at least 1, as its argument
// check enforces, while the other two accept 0. The text is not derived from the limits in the
// code, so a changed limit must be changed here too. For N, a P = 512 by Q = 256 image allows 2 to
// 255.
#define ROUND_ARGUMENTS(rounds)                                                                          \
    "  P      image width: the file's width exactly\n"                                                    \
    "  Q      rows coded: the file's height or fewer; a portrait image is coded on its side\n"           \
    "  IMAGE  greyscale PGM/PNM file (P2 or P5)\n"                                                        \
    "  N      projections, directions (p, 1): 2 to the smaller of P and Q, less 1\n"                     \
    "  ROUNDS " rounds "\n\n"

// Ends with a line break, so each program's own list of written files can follow directly as the
// next literal.
#define ROUND_OUTPUT                                                                                      \
    "Prints the image ratio, each round's extra data and next size, then the answer:\n"                  \
    "  Inter-enc. compression ratio =  A  or  B  (bpp or bpb)\n"                                          \
    "  filesize is <bins> bins increased from <pixels> pixels a ratio of R\n"

// Each entry gives the program's name, its argument line and its text, in the order of the Coder
// values: ctxcodec is third and so must have the value 2. A comma left out between two fields
// would join them into one string instead of separating them.
const ProgramHelp kHelp[] = {
    {"caliccode", "P Q IMAGE N TYPE",
     "Codes the Mojette projections of an image with CALIC prediction over mirror-paired directions.\n\n"
     SINGLE_PASS_ARGUMENTS(3) SINGLE_PASS_OUTPUT("Intra-enc. (or Inter-enc.) compression ratio = A  or  B (bpp)")},
    {"ctxcode", "P Q IMAGE N TYPE",
     "Codes the Mojette projections of an image with the context coder (INTRA: CALIC in each projection).\n\n"
     SINGLE_PASS_ARGUMENTS(1) SINGLE_PASS_OUTPUT("Intra-enc. (or Inter-enc.) compression ratio = A  or  B")},
    {"ctxcodec", "P Q IMAGE N ROUNDS",
     "Codes an image over rounds of the context coder, each round coding the last projection of the one\n"
     "before, then decodes every round again and rebuilds the image exactly.\n\n"
     ROUND_ARGUMENTS("1 to 20") ROUND_OUTPUT
     "Writes ./output/image.pgm, pre-img.pgm, last-proj-<r>.pgm, 2nd-last-proj.pgm, image-<r>.pgm (image-<r>-T.pgm\n"
     "when turned), "
     "last-proj.pgm, and the decoder's last-proj-<r>-R.pgm and image-<r>-R.pgm; image-0-R.pgm equals image.pgm.\n"},
    {"ctxrounds", "P Q IMAGE N ROUNDS",
     "Codes an image over rounds of the context coder, all rounds in one coded stream measured at the end.\n\n"
     ROUND_ARGUMENTS("0 to 20") ROUND_OUTPUT
     "Writes ./output/image.pgm, 2nd-last-proj.pgm, image-<r>.pgm (image-<r>-T.pgm when turned) and last-proj.pgm.\n"},
    {"ctxrounds2", "P Q IMAGE N ROUNDS",
     "Codes an image over rounds of the context coder in place, each round's codes measured by themselves.\n\n"
     ROUND_ARGUMENTS("0 to 20") ROUND_OUTPUT
     "Writes ./output/image.pgm, proj-<r>-INTER-<i>.pgm and image-<r>.pgm (image-<r>-T.pgm when turned).\n"},
    {"dpcm3code", "P Q IMAGE N TYPE",
     "Codes the Mojette projections of an image with fixed three-neighbour DPCM prediction.\n\n"
     SINGLE_PASS_ARGUMENTS(1) SINGLE_PASS_OUTPUT("Intra-enc. (or Inter-enc.) compression ratio = A  or  B")},
    {"gapcode", "P Q IMAGE N TYPE",
     "Codes the Mojette projections of an image with GAP prediction.\n\n"
     SINGLE_PASS_ARGUMENTS(1) SINGLE_PASS_OUTPUT("Intra-enc. (or Inter-enc.) compression ratio = A  or  B")},
    {"lococode", "P Q IMAGE N TYPE",
     "Codes the Mojette projections of an image with LOCO-I prediction and bias correction.\n\n"
     SINGLE_PASS_ARGUMENTS(1) SINGLE_PASS_OUTPUT("Intra-enc. (or Inter-enc.) compression ratio = A  or  B")},
    {"lococode2", "P Q IMAGE N TYPE",
     "Codes the Mojette projections of an image with LOCO-I prediction, without bias correction.\n\n"
     SINGLE_PASS_ARGUMENTS(1) SINGLE_PASS_OUTPUT("Intra-enc. (or Inter-enc.) compression ratio = A  or  B")},
    {"stcode", "P Q IMAGE N TYPE",
     "Codes the Mojette projections of an image with an S-transform cascade between neighbouring\n"
     "projections (INTER, where P, Q and N allow it) or LOCO-style prediction (INTRA).\n\n"
     SINGLE_PASS_ARGUMENTS(1) SINGLE_PASS_OUTPUT("Intra-enc. (or Inter-enc.) compression ratio = A  or  B")},
    {"stdcode", "P Q IMAGE N TYPE",
     "Codes the Mojette projections of an image with previous-bin prediction (INTER: corrected from the\n"
     "next projection).\n\n"
     SINGLE_PASS_ARGUMENTS(1) SINGLE_PASS_OUTPUT("Intra-enc. (or Inter-enc.) compression ratio = A  or  B")},
};

#undef SINGLE_PASS_ARGUMENTS
#undef SINGLE_PASS_OUTPUT
#undef ROUND_ARGUMENTS
#undef ROUND_OUTPUT

// A coder added to kAllCoders without a help entry stops the build here. Only the counts are
// compared, so the order of the entries has to be kept by hand.
static_assert(sizeof kHelp / sizeof kHelp[0] == sizeof kAllCoders / sizeof kAllCoders[0]);

}  // namespace

// The value is not checked, so it must be one of the table's, 0 to 10. The reference stays valid
// for the whole run, as the table is static.
const ProgramHelp& HelpOf(Coder coder) { return kHelp[static_cast<int>(coder)]; }

}  // namespace mojette
