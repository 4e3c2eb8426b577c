// mojette-decode IN.mjc OUT.pgm [-v]: the image of a coded file.
#include "codec/command_line.hpp"

int main(int argc, char** argv) { return codec::DecodeMain(argc, argv); }
