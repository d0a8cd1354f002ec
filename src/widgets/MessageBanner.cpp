#include "widgets/MessageBanner.h"

#include "state/Singleton.h"
#include "widgets/ErrorView.h"

#include "kit/ui/Animation.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Nib.h"
#include "kit/core/Shared.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"

#include <QPointer>

namespace drovel {
namespace {
// The banner reports to the state object through this, as its delegate.
class BannerRemover : public ErrorDelegate {
public:
    void removeErrorView(ErrorView *banner) override { Singleton::shared().removeErrorView(banner); }
};
BannerRemover g_bannerRemover;

// A banner made while there is no key window has no parent to free it; it frees itself once it has
// slid out, and a reset of the shared state frees one that has not.
void adoptOrphan(ErrorView *banner)
{
    static QPointer<ErrorView> orphan;
    static const bool registered = (kit::Shared::registerReset([] {
        if (orphan && !orphan->parentWidget())
            delete orphan.data();
    }), true);
    (void)registered;
    orphan = banner;
}
} // namespace

void MessageBanner::show(const QString &message, ERROR_TYPE type)
{
    kit::Dispatch::main([message, type] {
        auto &state = Singleton::shared();
        if (ErrorView *banner = state.errorMessageView) {
            banner->showMessage(message, type);
            return;
        }
        auto *banner = kit::Nib::loadFirst<ErrorView>(QStringLiteral("ErrorView"));
        if (!banner)
            return;
        state.errorMessageView = banner;
        banner->delegate = &g_bannerRemover;
        // Just below the bottom of the root screen (the screen's height while there is none).
        double bottom = constants::screenBounds().height();
        const auto windows = kit::Window::windows();
        if (!windows.isEmpty() && windows.first()->rootViewController())
            bottom = windows.first()->rootViewController()->view()->height();
        kit::View::setFrame(banner, QRect(0, int(bottom), int(constants::screenBounds().width()), 43));
        if (kit::Window *key = kit::Window::keyWindow())
            key->addSubview(banner);
        else
            adoptOrphan(banner);
        banner->showMessage(message, type);
    });
}

void MessageBanner::remove(ErrorView *banner)
{
    if (!banner)
        return;
    banner->setParent(nullptr);
    banner->deleteLater();
    auto &state = Singleton::shared();
    if (banner == state.errorMessageView)
        state.errorMessageView = nullptr;
}

void MessageBanner::moveWithKeyboard(bool keyboardGone)
{
    QPointer<ErrorView> banner = Singleton::shared().errorMessageView;
    if (!banner)
        return;
    if (keyboardGone)
        kit::animate(0.5, 0.1, [banner] {
            if (banner)
                ErrorView::slideUp(banner);
        });
    else
        kit::animate(0.3, [banner] {
            if (banner)
                ErrorView::slideUpAboveKeyboard(banner);
        });
}

// The state object's names for these operations.
void Singleton::removeErrorView(ErrorView *banner)
{
    MessageBanner::remove(banner);
}

void Singleton::moveErrorMessageWithKeyboard(bool keyboardGone)
{
    MessageBanner::moveWithKeyboard(keyboardGone);
}

} // namespace drovel
