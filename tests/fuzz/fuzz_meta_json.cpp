// meta.json's reader, as merge and --resume read it, fed any bytes: the JSON
// parser and the checks of every field take it or refuse it with a reason,
// whatever its nesting or numbers, and a meta.json they take, written again,
// reads back as the same sweep.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sweep/folder.hpp"
#include "sweep/meta_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    sweep::Meta meta;
    std::string why;
    if (!sweep::ParseMeta(text, &meta, &why)) {
        if (why.empty()) std::abort();
        return 0;
    }
    sweep::Meta back;
    if (!sweep::ParseMeta(sweep::MetaJson(meta), &back, &why)) std::abort();
    // The writer gives its own build's version.
    back.version = meta.version;
    if (sweep::PlanDifference(meta, back, true) || back.command != meta.command || back.start != meta.start ||
        back.end != meta.end || back.cores != meta.cores || back.runs != meta.runs ||
        back.runsTotal != meta.runsTotal || back.finished != meta.finished || back.merged != meta.merged)
        std::abort();
    return 0;
}
