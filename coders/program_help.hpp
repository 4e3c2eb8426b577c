#pragma once
// The --help text of every program.
#include "coders/coder_call.hpp"
#include "report/program_main.hpp"

namespace mojette {

const ProgramHelp& HelpOf(Coder coder);

}  // namespace mojette
