#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// Feeds one input to the readers of server answers and of stored values. The
// first byte chooses the reader (modulo their number), the rest is the
// answer's body as the server would send it, or the value as the store holds
// it. What a reader writes back must read back the same: when it does not,
// the input ends the program (a crash to libFuzzer). Never throws; returns 0
// (libFuzzer's convention).
int feedAnswerReaders(const std::uint8_t *data, std::size_t size);

// How many readers the first byte chooses among.
int answerReaderCount();

// A seed for the reader of the stored compact catalogue: the records of a
// catalogue answer's body in that form, after the byte that chooses it.
QByteArray compactCatalogueSeed(const QByteArray &answerBody);
