// stcode: S-transform cascade between neighbouring projections, then a
// LOCO-style prediction within each projection.
#include "single/coders.hpp"
#include "single/driver.hpp"

int main(int argc, char** argv) { return single::Main<single::Stcode>(argc, argv); }
