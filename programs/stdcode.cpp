// stdcode: previous-bin prediction of the projection bins, within each
// projection or corrected from the next one.
#include "single/coders.hpp"
#include "single/driver.hpp"

int main(int argc, char** argv) { return single::Main<single::Stdcode>(argc, argv); }
