#pragma once
// A fresh temporary folder for one test, removed with everything in it at the end.
#include "TempDir.h"

namespace svctest {

using TempDir = eng::test::TempDir;

}  // namespace svctest
