#pragma once

#include <QString>

#include <chrono>

// A saved device answers when a TCP connection to its address on its web port opens within this
// time; the window's passes and the console's check use the same test.
inline constexpr std::chrono::milliseconds kConnectionTestTimeout{2'000};

// The port a saved device's connection test uses: its web port read as an integer with an
// optional sign, in decimal or, after "0x", in hexadecimal, blanks around it ignored. Anything
// else is no number at all and falls back to the usual web port. A number outside 1-65535 is
// returned as it is: such a device is offline without a test.
qint64 connectionTestPort(const QString& porta);
