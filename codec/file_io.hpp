#pragma once
// The files of mojette-encode and mojette-decode: the coded file read no
// further than its header allows, and an output written whole or not at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace codec {

// The bytes of the coded file at `path`. A regular file is read whole; from
// anything else (a pipe, a device) the header is read and checked first, and
// then no more than the coded bytes it declares, so that an endless input
// stops at the largest file its image allows. Throws FatalError when the
// file cannot be opened or read, when its header is refused, or when such an
// input holds more than its header declares.
std::vector<std::uint8_t> ReadCodedFile(const std::string& path);

// Writes `size` bytes to `path` so that an existing file there is replaced
// only by the whole new one: they go to a temporary file of this process
// beside it, which is flushed, closed and renamed over `path` once all of
// them are written. A symbolic link to a file keeps pointing at it, and the
// file it names is the one replaced. What exists at `path` and is not a
// regular file (/dev/null, /dev/stdout, a pipe) is written in place. On a
// failure the temporary file is removed, and nothing else: `path` is left as
// it was. Throws FatalError naming `path` and the system's reason.
void ReplaceFile(const std::string& path, const std::uint8_t* bytes, std::size_t size);

}  // namespace codec
