// ctxcode: context coding of the projection bins, each projection by itself
// with CALIC, or from the next projection.
#include "single/coders.hpp"
#include "single/driver.hpp"

int main(int argc, char** argv) { return single::Main<single::Ctxcode>(argc, argv); }
