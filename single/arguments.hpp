#pragma once
// Command-line arguments of the coding programs and the limits that keep
// every buffer of a run inside what an int can index.
namespace single {

// The leading decimal integer of argument `position` (optional white space
// and sign, then digits; what follows the digits is ignored). A missing
// argument, one with no leading integer, or one outside the int range ends
// the run with `message`.
int ReadIntArgument(int argc, char** argv, int position, const char* message);

// Refuses P or Q below 1 and N outside minimumN ... Q - 1.
void CheckImageAndProjections(int P, int Q, int N, int minimumN);

// Refuses a run whose buffers would hold more than an int can count:
// the P * Q image and (N + 1) slots of maxBins cells.
void CheckBufferSizes(int P, int Q, int N, long maxBins);

}  // namespace single
