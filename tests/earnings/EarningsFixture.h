#pragma once
#include "support/SimScreenFixture.h"

namespace drovel::test {
using EarningsFixture = SimScreenFixture;
}
