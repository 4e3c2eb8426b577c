#pragma once
// The programs mojette-encode and mojette-decode: the command line, the
// image and coded files, the figures of -v. Errors go to standard error as
// one line and give exit status 1; a run that succeeds prints nothing
// unless -v asks for its figures.
namespace codec {

int EncodeMain(int argc, char** argv);
int DecodeMain(int argc, char** argv);

}  // namespace codec
