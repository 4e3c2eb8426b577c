#include "single/driver.hpp"

#include <new>

namespace single {

std::vector<int> AllocateCells(long count, const char* message) {
    try {
        return std::vector<int>(static_cast<std::size_t>(count), 0);
    } catch (const std::bad_alloc&) {
        Fatal("%s", message);
    }
}

}  // namespace single
