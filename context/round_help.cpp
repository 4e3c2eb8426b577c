/*
 * Holds the help texts of three programs as constant records of a name, an argument line and a
 * body. The paragraphs they share are macros pasted between string literals, which the compiler
 * joins into one text.
 */
#include "context/round_help.hpp"

namespace rounds {

namespace {

// `rounds` must be a string literal, since it is joined to its neighbours: "1 to 20" gives the
// line "ROUNDS 1 to 20".
#define ROUND_ARGUMENTS(rounds)                                                                \
    "  P      image width: the file's width exactly\n"                                         \
    "  Q      rows coded: the file's height or fewer; a portrait image is coded on its side\n" \
    "  IMAGE  greyscale PGM/PNM file (P2 or P5)\n"                                             \
    "  N      projections, directions (p, 1): 2 to the smaller of P and Q, less 1\n"           \
    "  ROUNDS " rounds "\n\n"

#define ROUND_OUTPUT                                                                    \
    "Prints the image ratio, each round's extra data and next size, then the answer:\n" \
    "  Inter-enc. compression ratio =  A  or  B  (bpp or bpb)\n"                        \
    "  filesize is <bins> bins increased from <pixels> pixels a ratio of R\n"

}  // namespace

// A const object at namespace scope is private to its source file unless an extern declaration
// comes first, so the header's declarations must be included above. The 20 in these texts is not
// tied to kMaxRounds and has to be changed along with it.
const ProgramHelp kCtxcodecHelp = {
    "ctxcodec", "P Q IMAGE N ROUNDS",
    "Codes an image over rounds of the context coder, each round coding the last projection of the one\n"
    "before, then decodes every round again and rebuilds the image exactly.\n\n" ROUND_ARGUMENTS("1 to 20")
        ROUND_OUTPUT
    "Writes ./output/image.pgm, pre-img.pgm, last-proj-<r>.pgm, 2nd-last-proj.pgm, image-<r>.pgm "
    "(image-<r>-T.pgm\n"
    "when turned), "
    "last-proj.pgm, and the decoder's last-proj-<r>-R.pgm and image-<r>-R.pgm; image-0-R.pgm equals image.pgm.\n"};

// The range starts at 0 because a run without rounds is accepted: it measures the image and codes
// nothing.
const ProgramHelp kCtxroundsHelp = {"ctxrounds", "P Q IMAGE N ROUNDS",
                                    "Codes an image over rounds of the context coder, all rounds in one coded "
                                    "stream measured at the end.\n\n" ROUND_ARGUMENTS("0 to 20") ROUND_OUTPUT
                                    "Writes ./output/image.pgm, 2nd-last-proj.pgm, image-<r>.pgm (image-<r>-T.pgm "
                                    "when turned) and last-proj.pgm.\n"};

const ProgramHelp kCtxrounds2Help = {
    "ctxrounds2", "P Q IMAGE N ROUNDS",
    "Codes an image over rounds of the context coder in place, each round's codes measured by "
    "themselves.\n\n" ROUND_ARGUMENTS("0 to 20") ROUND_OUTPUT
    "Writes ./output/image.pgm, proj-<r>-INTER-<i>.pgm and image-<r>.pgm (image-<r>-T.pgm when turned).\n"};

#undef ROUND_ARGUMENTS
#undef ROUND_OUTPUT

}  // namespace rounds
