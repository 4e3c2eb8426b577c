#pragma once
// The --help of a single-pass program, made from its description.
#include <string>

#include "report/program_main.hpp"

namespace single {

// The text after the usage line: what the coder predicts with (`summary`),
// every argument with its range (N from `minimumN`) and the answer line,
// with its bpp figure when `reportsBpp`.
std::string SinglePassHelpText(const char* summary, int minimumN, bool reportsBpp);

template <typename Program>
const ProgramHelp& HelpOf() {
    static const std::string text = SinglePassHelpText(Program::summary, Program::minimumN, Program::reportsBpp);
    static const ProgramHelp help{Program::name, "P Q IMAGE N TYPE", text.c_str()};
    return help;
}

}  // namespace single
