#include "coders/coder_call.hpp"

#include "lib/fatal.hpp"

namespace mojette {

CoderResult RunCoder(const CoderRequest& request, const ImageView&, const Outputs&) {
    Fatal("ERROR: %s cannot be called in process yet.\n", CoderName(request.coder));
}

CoderResult RunCoder(const CoderRequest& request, const char*, const Outputs&) {
    Fatal("ERROR: %s cannot be called in process yet.\n", CoderName(request.coder));
}

}  // namespace mojette
