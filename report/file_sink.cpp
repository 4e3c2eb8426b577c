#include "report/file_sink.hpp"

#include "lib/image/pgm_file.hpp"

void FileSink::pgm(const Reporter&, const std::string& name, const int* cells, long width, long height) const {
    if (!writes_) return;
    WritePGM(path(name).c_str(), cells, static_cast<int>(width), static_cast<int>(height));
}
