#include "widgets/Scenes.h"

#include "state/Singleton.h"
#include "widgets/ErrorView.h"
#include "widgets/MessageBanner.h"
#include "widgets/navigationBar.h"

#include "kit/Nib.h"

namespace drovel::widgets {

void registerScenes()
{
    kit::Nib::registerNib<navigationBar>(QStringLiteral("navigationBar"));
    kit::Nib::registerNib<ErrorView>(QStringLiteral("ErrorView"));
    Singleton::setMessagePresenter(&MessageBanner::show);
}

} // namespace drovel::widgets
