#pragma once
// One exception type for every condition that ends a run. Library code throws
// it through Fatal(); only each program's main catches it, prints the message
// on standard output and returns exit status 1.
#include <exception>
#include <string>

class FatalError : public std::exception {
public:
    explicit FatalError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A command-line argument that is missing or cannot be read: the program
// adds its usage line after the message.
class ArgumentError : public FatalError {
public:
    using FatalError::FatalError;
};

// Formats the complete text to print (including its trailing newline) and throws.
[[noreturn]] [[gnu::noinline, gnu::cold, gnu::format(printf, 1, 2)]]
void Fatal(const char* format, ...);

// Fatal() for an argument that is missing or cannot be read.
[[noreturn]] [[gnu::noinline, gnu::cold, gnu::format(printf, 1, 2)]]
void FatalArgument(const char* format, ...);
