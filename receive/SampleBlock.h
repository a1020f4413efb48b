#pragma once
// One channel of a captured or played block: BlockSize + 1 16-bit samples, the last unused.
#include <cstdint>
#include <vector>

using SampleBlock = std::vector<int16_t>;
