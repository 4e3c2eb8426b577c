// The registry: the list's coders and those registered from outside, each
// found by its Coder value or its name.
#include <deque>
#include <iterator>

#include "coders/coder_call.hpp"
#include "context/codec_driver.hpp"
#include "context/ctxcode_program.hpp"
#include "context/round_driver.hpp"
#include "lib/fatal.hpp"
#include "parallel/threads.hpp"
#include "single/coders.hpp"
#include "single/driver.hpp"

namespace mojette {

namespace {

// The table is built on the first call, one entry per item of MOJETTE_CODERS, so the items must
// stand in the order of the Coder values that index it. There is no range check here; EntryOf
// makes it.
const CoderEntry& ListEntry(Coder coder) {
    static const CoderEntry kList[] = {
#define MOJETTE_CODER_ENTRY(name, entry) entry(),
        MOJETTE_CODERS(MOJETTE_CODER_ENTRY)
#undef MOJETTE_CODER_ENTRY
    };
    return kList[static_cast<int>(coder)];
}

// Each listed coder expands to +1, so three of them would give 0 +1 +1 +1 = 3.
constexpr int kListed = 0
#define MOJETTE_CODER_COUNT(name, entry) +1
    MOJETTE_CODERS(MOJETTE_CODER_COUNT)
#undef MOJETTE_CODER_COUNT
    ;

// A deque keeps every entry where it is as more are registered.
std::deque<CoderEntry>& Registered() {
    static std::deque<CoderEntry> entries;
    return entries;
}

int CoderCount() { return kListed + static_cast<int>(Registered().size()); }

// Listed coders take the values below kListed and registered ones follow on: were kListed 11,
// value 12 would be Registered()[1]. The range check comes before either table is indexed.
const CoderEntry& EntryOf(Coder coder) {
    const int index = static_cast<int>(coder);
    if (index < 0 || index >= CoderCount()) Fatal("ERROR: unknown coder %d.\n", index);
    return index < kListed ? ListEntry(coder) : Registered()[static_cast<std::size_t>(index - kListed)];
}

}  // namespace

std::vector<Coder> AllCoders() {
    std::vector<Coder> coders;
    for (int c = 0; c < CoderCount(); ++c) coders.push_back(static_cast<Coder>(c));
    return coders;
}

const char* CoderName(Coder coder) { return EntryOf(coder).name; }

// The first match wins, and on failure *coder keeps whatever it held.
bool CoderFromName(std::string_view name, Coder* coder) {
    for (Coder c : AllCoders())
        if (name == CoderName(c)) {
            *coder = c;
            return true;
        }
    return false;
}

bool TakesRounds(Coder coder) { return EntryOf(coder).takesRounds; }

const ProgramHelp& HelpOf(Coder coder) { return *EntryOf(coder).help; }

const FileCoder* CoderFile(Coder coder) { return EntryOf(coder).file; }

// The name is checked before anything is stored, so a refused entry leaves the registry as it was.
// The entry itself is copied, but its help is held by pointer and must outlive its use here.
Coder RegisterCoder(const CoderEntry& entry) {
    Coder existing;
    if (CoderFromName(entry.name, &existing))
        Fatal("ERROR: a coder named %s is registered already.\n", entry.name);
    Registered().push_back(entry);
    // Taken after the push: the first coder registered gets the value kListed.
    return static_cast<Coder>(CoderCount() - 1);
}

CoderResult RunCoder(const CoderRequest& request, const ImageView& image, const Outputs& outputs) {
    // Has to be a named local, so that it lives until the run has returned.
    const parallel::ScopedThreadCount threads(request.threads);
    return EntryOf(request.coder).run(request, ImageSource::Pixels(image), outputs);
}

CoderResult RunCoder(const CoderRequest& request, const char* path, const Outputs& outputs) {
    const parallel::ScopedThreadCount threads(request.threads);
    return EntryOf(request.coder).run(request, ImageSource::File(path), outputs);
}

int CoderMain(const char* name, int argc, char** argv) {
    Coder coder;
    if (!CoderFromName(name, &coder)) {
        std::fprintf(stderr, "ERROR: no coder is named %s.\n", name);
        return 1;
    }
    return EntryOf(coder).main(argc, argv);
}

}  // namespace mojette
