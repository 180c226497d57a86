#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

// Resumes after `duration`, on the event loop. A precise timer: Qt's default one may fire up to
// 5 % early, which would cut a 3 s listening window by 150 ms.
QCoro::Task<> delay(std::chrono::milliseconds duration);
