#pragma once

namespace drovel::attachments {

// Registers this folder's nibs (the attachment cells). Once, at start, from the entry.
void registerScenes();

} // namespace drovel::attachments
