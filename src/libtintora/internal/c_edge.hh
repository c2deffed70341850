// The C edge: exported functions run their C++ body through guarded(), so no exception ever
// crosses extern "C"; a failure becomes the function's documented failure result.
#pragma once

#include <new>
#include <utility>

namespace tintora {

template <class Result, class Body>
Result guarded(Result on_failure, Body &&body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return on_failure;
  }
}

template <class Body>
void guarded_void(Body &&body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
  }
}

}  // namespace tintora
