// Runs a function on a fresh thread with a large stack and waits for it.
#pragma once

#include <cstddef>
#include <functional>

namespace foundation::detail {

// False when the thread could not be started (then `work` did not run).
bool runWithStack(std::size_t stackBytes, const std::function<void()>& work);

}  // namespace foundation::detail
