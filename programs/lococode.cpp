// lococode: LOCO-I prediction of the projection bins with bias correction,
// within each projection or from the next one.
#include "single/coders.hpp"
#include "single/driver.hpp"

int main(int argc, char** argv) { return single::Main<single::Lococode>(argc, argv); }
