#pragma once

// The console program's exit codes, the same for every command: scripts test them.
namespace ExitCode {
inline constexpr int kDone = 0;
// A scan found nothing, or a check in the default formats found a device offline.
inline constexpr int kNegative = 1;
inline constexpr int kUsage = 2;
// The store or the network could not be read.
inline constexpr int kUnreadable = 3;
} // namespace ExitCode
