#pragma once
// A machine under load, or a build with sanitizers (scripts/sanitize), may be some times slower
// than a quiet one: KOLVANE_TIME_FACTOR stretches the tests' own time limits by that much.
#include <QtGlobal>

namespace KolvaneTest {

inline double TimeFactor()
{
    const double f = qEnvironmentVariable("KOLVANE_TIME_FACTOR").toDouble();
    return f > 0 ? f : 1.0;
}

} // namespace KolvaneTest
