// ctxcodec: the context coder over 1 to 20 rounds, decoded again round by
// round and rebuilt exactly.
#include "context/codec_driver.hpp"

int main(int argc, char** argv) { return ctxcodec::Main(argc, argv); }
