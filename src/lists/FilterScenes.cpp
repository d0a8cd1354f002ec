#include "lists/FilterScenes.h"

#include "lists/AvailableTasksVC.h"
#include "lists/FilterSectionHeader.h"
#include "lists/FilterViewCell.h"
#include "lists/FilterViewController.h"
#include "lists/KeyWordSectionHeader.h"

#include "kit/ui/Nib.h"
#include "kit/ui/Storyboard.h"

namespace drovel::lists {

void registerFilterScenes()
{
    kit::Nib::registerNib<FilterViewCell>(QStringLiteral("FilterViewCell"));
    kit::Nib::registerNib<FilterSectionHeader>(QStringLiteral("FilterSectionHeader"));
    kit::Nib::registerNib<KeyWordSectionHeader>(QStringLiteral("KeyWordSectionHeader"));
    // Each opener instantiates the sheet from its own storyboard: the home screen's and the wallet's
    // ("Main") and the pool-task list's ("Home").
    for (const QString &storyboard : {QStringLiteral("Main"), QStringLiteral("Home")})
        kit::Storyboard::registerScene<FilterViewController>(storyboard, FilterViewController::identifier);
    kit::Storyboard::registerScene<AvailableTasksVC>(AvailableTasksVC::storyboardName, AvailableTasksVC::identifier);
}

} // namespace drovel::lists
