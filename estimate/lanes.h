// Four doubles to a vector, the lanes the estimate's heavy loops work in.
// Built for any x86-64, they stay inside the files that compute with them:
// values cross a call only by reference.
#pragma once

namespace estimate {

using v4d = double __attribute__((vector_size(32)));
using v4l = long long __attribute__((vector_size(32)));

}  // namespace estimate
