#pragma once

namespace drovel::signup {
// The sign-up screens and nibs, by the identifiers the sign-in, entry and profile use.
void registerScenes();
}
