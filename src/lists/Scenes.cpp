#include "lists/Scenes.h"

#include "lists/JobListTable.h"

#include "kit/Nib.h"

namespace drovel::lists {

void registerScenes()
{
    kit::Nib::registerNib<JobListTable>(QStringLiteral("JobListTable"));
}

} // namespace drovel::lists
