#pragma once
// The frame of every program: --help, -h and --version, the console reporter
// and the ./output/ sink, and the exit status: 0 after a finished run, 1 after
// an error or when a file of the run could not be written.
#include <cstdio>
#include <cstring>
#include <new>

#include "lib/fatal.hpp"
#include "report/outputs.hpp"

// What a program says of itself.
struct ProgramHelp {
    const char* name;
    const char* usage;  // "P Q IMAGE N TYPE"
    const char* text;   // the arguments with their ranges, what it computes and writes
};

const char* SuiteVersion();

void PrintHelp(const ProgramHelp& help);
void PrintVersion(const ProgramHelp& help);
void PrintUsageLine(const ProgramHelp& help);

// Runs body(outputs) for the command line; prints a fatal condition's message.
template <typename Body>
int RunProgram(int argc, char** argv, const ProgramHelp& help, Body&& body) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        PrintHelp(help);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        PrintVersion(help);
        return 0;
    }
    const Outputs outputs = Outputs::Console();
    int status = 0;
    try {
        body(outputs);
    } catch (const ArgumentError& e) {
        std::fputs(e.what(), stdout);
        PrintUsageLine(help);
        status = 1;
    } catch (const FatalError& e) {
        std::fputs(e.what(), stdout);
        status = 1;
    } catch (const std::bad_alloc&) {
        std::fputs("ERROR: not enough memory for the buffers of this run\n", stdout);
        status = 1;
    }
    if (outputs.files.lost() > 0) {
        outputs.reporter.filesLost(outputs.files.lost(), outputs.files.folder().c_str());
        status = 1;
    }
    std::fflush(stdout);
    return status;
}
