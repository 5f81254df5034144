#include "LogCapture.h"
#include "TempDir.h"
#include "TestLoop.h"
