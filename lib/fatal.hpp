#pragma once
// One exception type for every condition that ends a run. Library code throws
// it through Fatal(); only each program's main catches it, prints the message
// on standard output and returns exit status 1.
#include <cstdio>
#include <exception>
#include <new>
#include <string>

class FatalError : public std::exception {
public:
    explicit FatalError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Formats the complete text to print (including its trailing newline) and throws.
[[noreturn]] [[gnu::noinline, gnu::cold, gnu::format(printf, 1, 2)]]
void Fatal(const char* format, ...);

// Runs a program body; returns 0 when it finishes, 1 after a fatal condition.
template <typename Body>
int RunProgram(Body&& body) {
    try {
        body();
        std::fflush(stdout);
        return 0;
    } catch (const FatalError& e) {
        std::fputs(e.what(), stdout);
    } catch (const std::bad_alloc&) {
        std::fputs("ERROR: not enough memory for the buffers of this run\n", stdout);
    }
    std::fflush(stdout);
    return 1;
}
