/*
 * Turns the command line into an Arguments record and gives a run its zero-filled cell buffers.
 * ReadArguments tests no ranges, so CheckArguments has to pass before sizes derived from P, Q and
 * N reach AllocateRunBuffers.
 */
#include "single/driver.hpp"

#include <new>

namespace single {

Arguments ReadArguments(int argc, char** argv) {
    Arguments a;
    a.P = ReadIntArgument(argc, argv, 1, "ERROR: could not read in image width, P.\n");
    a.Q = ReadIntArgument(argc, argv, 2, "ERROR: could not read in image height, Q.\n");
    a.N = ReadIntArgument(argc, argv, 4, "ERROR: could not read in nunber of projections\n");
    a.type = ReadIntArgument(argc, argv, 5, "ERROR: could not read in compression type. INTER = 1, INTRA = 0\n");
    // Position 3 holds the path, hence the jump from 2 to 4 above; with fewer arguments it is an
    // empty string.
    a.path = argc > 3 ? argv[3] : "";
    return a;
}

std::vector<int> AllocateCells(long count, const char* message) {
    try {
        return std::vector<int>(static_cast<std::size_t>(count), 0);
    } catch (const std::bad_alloc&) {
        Fatal("%s", message);
    }
}

// A count of zero or less leaves that vector as it was; the first allocation to run out of memory
// picks the message.
void AllocateRunBuffers(RunBuffers& buffers, long imageCells, long projectionCells, long encodedCells) {
    if (imageCells > 0) buffers.image = AllocateCells(imageCells, "ERROR: Image memory could not be allocated.\n");
    if (projectionCells > 0)
        buffers.projections = AllocateCells(projectionCells, "ERROR: Projection memory could not be allocated.\n");
    if (encodedCells > 0)
        buffers.encoded =
            AllocateCells(encodedCells, "ERROR: Projection Encoded memory could not be allocated.\n");
}

}  // namespace single
