#pragma once

#include <QtGlobal>

// How many distinct found devices the program keeps at most, far beyond any real network: the
// rows of the discovery list, and the devices a scan's figures tell apart. Past it a flood of
// made-up devices is counted, never kept one by one, so that it cannot take all the memory.
inline constexpr qsizetype kMaxFoundDevices = 10000;
