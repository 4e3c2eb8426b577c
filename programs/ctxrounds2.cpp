// ctxrounds2: the context coder applied round after round in place, each
// round's codes gathered and measured by themselves.
#include "context/round_driver.hpp"

int main(int argc, char** argv) { return rounds::Ctxrounds2Main(argc, argv); }
