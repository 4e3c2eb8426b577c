#pragma once
// The --help of the three multi-round programs.
#include "report/program_main.hpp"

namespace rounds {

extern const ProgramHelp kCtxcodecHelp;
extern const ProgramHelp kCtxroundsHelp;
extern const ProgramHelp kCtxrounds2Help;

}  // namespace rounds
