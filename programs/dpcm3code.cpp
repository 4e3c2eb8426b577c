// dpcm3code: fixed three-neighbour DPCM3 prediction of the projection bins,
// within each projection or from the next one.
#include "single/coders.hpp"
#include "single/driver.hpp"

int main(int argc, char** argv) { return single::Main<single::Dpcm3code>(argc, argv); }
