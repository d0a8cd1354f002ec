#pragma once

namespace drovel::store {

// The sync banner's nib, the banner as the API client shows it, the session clean-up behind the
// state layer's log-out alert, and the names of the images that pending uploads still need.
void registerScenes();

} // namespace drovel::store
