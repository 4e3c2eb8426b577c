// ctxrounds: the context coder applied round after round, every round's codes
// in one coded stream measured once at the end.
#include "context/round_driver.hpp"

int main(int argc, char** argv) { return rounds::CtxroundsMain(argc, argv); }
