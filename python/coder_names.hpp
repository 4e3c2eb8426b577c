#pragma once
// The coders the module offers, by name, from the suite's one list of them.
#include <string>
#include <vector>

#include "coders/coder_call.hpp"

namespace mojette_python {

std::vector<std::string> CoderNames();

// The coder of `name`; FatalError naming every coder when there is none.
mojette::Coder CoderNamed(const std::string& name);

}  // namespace mojette_python
