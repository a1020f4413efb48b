#pragma once
// Hooks of the shared benchmark main.
#include <functional>

namespace bench {

// Runs Step once the benchmarks have finished, before the private settings store goes: for
// objects that save their settings when released, which must go while the store is still
// there. Steps run in the reverse order of their adding.
void AtEnd(std::function<void()> Step);

}  // namespace bench
