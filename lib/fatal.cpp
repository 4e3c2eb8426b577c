/*
 * Turns a printf-style call into a thrown exception that carries the finished text; both entry
 * points share one formatter and differ only in the type they throw.
 */
#include "lib/fatal.hpp"

#include <cstdarg>
#include <cstdio>

namespace {

std::string Formatted(const char* format, va_list args) {
    va_list copy;
    // vsnprintf uses up the list it reads, so the measuring pass gets a copy and args stays fresh
    // for the writing pass.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(message.data(), message.size() + 1, format, args);
    return message;
}

}  // namespace

void Fatal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = Formatted(format, args);
    va_end(args);
    throw FatalError(std::move(message));
}

void FatalArgument(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = Formatted(format, args);
    va_end(args);
    throw ArgumentError(std::move(message));
}
