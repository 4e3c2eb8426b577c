/*
 * Looks a name up first and builds the list of names only when that lookup fails, joining it with
 * commas into the refusal that Fatal raises.
 */
#include "python/coder_names.hpp"

#include "lib/fatal.hpp"

namespace mojette_python {

std::vector<std::string> CoderNames() {
    std::vector<std::string> names;
    for (mojette::Coder coder : mojette::AllCoders()) names.push_back(mojette::CoderName(coder));
    return names;
}

mojette::Coder CoderNamed(const std::string& name) {
    mojette::Coder coder;
    if (mojette::CoderFromName(name, &coder)) return coder;
    std::string all;
    // A comma goes before every name but the first.
    for (const std::string& known : CoderNames()) all += (all.empty() ? "" : ", ") + known;
    Fatal("ERROR: unknown coder '%s': the coders are %s.\n", name.c_str(), all.c_str());
}

}  // namespace mojette_python
