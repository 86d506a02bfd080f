#pragma once

#include <cstddef>
#include <cstdint>

// Feeds one input to the readers of server answers. The first byte chooses the
// reader (modulo their number), the rest is the answer's body as the server
// would send it. Never throws; returns 0 (libFuzzer's convention).
int feedAnswerReaders(const std::uint8_t *data, std::size_t size);

// How many readers the first byte chooses among.
int answerReaderCount();
