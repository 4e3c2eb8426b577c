#pragma once
// The suite's coders, one line each: the one list from which the Coder enum,
// the registry (names, help, dispatch, rounds or mode), the programs' entry
// files (the build reads the names from the lines below) and every table of
// coders come. X(name, entry): `entry()` returns the coder's CoderEntry.
// A coder written outside the suite is added with mojette::RegisterCoder.
#define MOJETTE_CODERS(X)                                    \
    X(caliccode, single::SinglePassEntry<single::Caliccode>) \
    X(ctxcode, single::SinglePassEntry<context::Ctxcode>)    \
    X(ctxcodec, ctxcodec::Entry)                             \
    X(ctxrounds, rounds::CtxroundsEntry)                     \
    X(ctxrounds2, rounds::Ctxrounds2Entry)                   \
    X(dpcm3code, single::SinglePassEntry<single::Dpcm3code>) \
    X(gapcode, single::SinglePassEntry<single::Gapcode>)     \
    X(lococode, single::SinglePassEntry<single::Lococode>)   \
    X(lococode2, single::SinglePassEntry<single::Lococode2>) \
    X(stcode, single::SinglePassEntry<single::Stcode>)       \
    X(stdcode, single::SinglePassEntry<single::Stdcode>)

namespace mojette {

// A coder of the list (in its order), or one registered from outside (the
// values after them, in the order they were registered).
enum class Coder : int {
#define MOJETTE_CODER_ENUM(name, entry) name,
    MOJETTE_CODERS(MOJETTE_CODER_ENUM)
#undef MOJETTE_CODER_ENUM
};

}  // namespace mojette
