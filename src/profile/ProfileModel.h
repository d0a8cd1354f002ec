#pragma once

namespace drovel {

// Change detection, password rules and the profile's two saves.
class ProfileModel {
public:
};

} // namespace drovel
