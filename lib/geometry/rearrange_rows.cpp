/*
 * Moves whole rows of an array so that they follow their direction records from one sort order to
 * another. A private copy of the set is sorted into the order the rows have now and the caller's
 * set into the wanted order; m then links each record to its old row. Rows are gathered in a
 * scratch buffer and copied back last, so none is overwritten before it is read.
 */
#include "lib/geometry/rearrange_rows.hpp"

#include <vector>

#include "lib/fatal.hpp"
#include "lib/geometry/reorder.hpp"
#include "lib/geometry/scratch.hpp"
#include "lib/image/buffer_ops.hpp"

namespace {

template <typename T>
void Rearrange(T* rows, ProjVector* set, long rowLength, int N, const char* fromKey,
               const char* toKey) {
    if (N < 0) return;
    if (rowLength < 0) [[unlikely]]
        Fatal("ERROR: ReArrangeRows needs a row length of at least 0, not %ld.\n", rowLength);
    const long records = static_cast<long>(N) + 1;
    std::vector<ProjVector> from =
        ZeroedScratch<ProjVector>(records, "ERROR: Proj Memory could not be allocated.\n");
    // CountProduct gives -1 on overflow, which ZeroedScratch answers with the same fatal message
    // as a failed allocation.
    std::vector<T> buffer = ZeroedScratch<T>(CountProduct(records, rowLength),
                                             "ERROR: Buffer Memory could not be allocated.\n");
    for (long i = 0; i < records; ++i) from[i] = set[i];
    // ReOrder is stable, so sorting by theta first leaves records with equal fromKey in theta
    // order.
    ReOrder(from.data(), N, "theta");
    ReOrder(from.data(), N, fromKey);
    ReOrder(set, N, toKey);
    for (long i = 0; i < records; ++i) {
        long j = 0;
        while (j < records && from[j].m != set[i].m) ++j;
        // The copy holds the same records, so some j always matches.
        ImageCopyOf(buffer.data() + i * rowLength, rows + j * rowLength, rowLength);
    }
    ImageCopyOf(rows, buffer.data(), records * rowLength);
}

}  // namespace

void ReArrangeRows(int* rows, ProjVector* set, long rowLength, int N, const char* fromKey,
                   const char* toKey) {
    Rearrange(rows, set, rowLength, N, fromKey, toKey);
}

void ReArrangeRowsFloat(float* rows, ProjVector* set, long rowLength, int N, const char* fromKey,
                        const char* toKey) {
    Rearrange(rows, set, rowLength, N, fromKey, toKey);
}

void ReArrangeRowsDouble(double* rows, ProjVector* set, long rowLength, int N,
                         const char* fromKey, const char* toKey) {
    Rearrange(rows, set, rowLength, N, fromKey, toKey);
}
