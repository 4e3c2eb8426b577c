/*
 * Prints the help, version and usage texts straight to standard output, without a Reporter.
 */
#include "report/program_main.hpp"

#ifndef MOJETTE_VERSION
// Used when the build defines no version, so that --version still prints a line.
#define MOJETTE_VERSION "unknown"
#endif

const char* SuiteVersion() { return MOJETTE_VERSION; }

void PrintHelp(const ProgramHelp& help) {
    std::printf("usage: %s %s\n\n%s", help.name, help.usage, help.text);
}

void PrintVersion(const ProgramHelp& help) { std::printf("%s (mojette suite) %s\n", help.name, SuiteVersion()); }

void PrintUsageLine(const ProgramHelp& help) {
    std::printf("usage: %s %s   (%s --help tells more)\n", help.name, help.usage, help.name);
}
