// mojette-encode IMAGE OUT.mjc [-n N] [-r ROUNDS] [-v]: the coded file of an image.
#include "codec/command_line.hpp"

int main(int argc, char** argv) { return codec::EncodeMain(argc, argv); }
