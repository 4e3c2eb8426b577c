// caliccode: CALIC prediction of the projection bins over mirror-paired
// directions, within each projection or from the next one.
#include "single/coders.hpp"
#include "single/driver.hpp"

int main(int argc, char** argv) { return single::Main<single::Caliccode>(argc, argv); }
