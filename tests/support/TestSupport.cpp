#include "LogCapture.h"
#include "TestLoop.h"
#include "TempDir.h"
