// lococode2: LOCO-I prediction of the projection bins without bias correction
// or clamping, within each projection or from the next one.
#include "single/coders.hpp"
#include "single/driver.hpp"

int main(int argc, char** argv) { return single::Main<single::Lococode2>(argc, argv); }
