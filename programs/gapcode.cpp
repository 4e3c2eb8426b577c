// gapcode: GAP prediction of the projection bins, within each projection or
// from the next one.
#include "single/coders.hpp"
#include "single/driver.hpp"

int main(int argc, char** argv) { return single::Main<single::Gapcode>(argc, argv); }
