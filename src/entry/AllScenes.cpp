/*
 * Gathers the registration functions of all the included modules behind one call, so start-up code
 * needs to know only this function. A new module's scenes become available through it once its
 * header is included and its call is added to the list.
 */
#include "entry/AllScenes.h"
#include "entry/Scenes.h"

#include "attachments/Scenes.h"
#include "availability/Scenes.h"
#include "create/Scenes.h"
#include "detail/Scenes.h"
#include "earnings/Scenes.h"
#include "fields/Scenes.h"
#include "home/Scenes.h"
#include "lists/FilterScenes.h"
#include "lists/Scenes.h"
#include "location/Scenes.h"
#include "net/Scenes.h"
#include "notify/Scenes.h"
#include "profile/Scenes.h"
#include "taxi/Scenes.h"
#include "signup/Scenes.h"
#include "store/Scenes.h"
#include "wallet/Scenes.h"
#include "widgets/Scenes.h"

#include <mutex>

namespace drovel {

void registerAllScenes()
{
    // Repeated calls do nothing, and a concurrent caller waits until the first has finished.
    // Should a registration throw, the flag stays unset and the next call runs the list again from
    // the top.
    static std::once_flag once;
    std::call_once(once, [] {
        net::registerScenes();
        widgets::registerScenes();
        notify::registerScenes();
        store::registerScenes();
        location::registerScenes();
        fields::registerScenes();
        attachments::registerScenes();
        lists::registerScenes();
        detail::registerScenes();
        create::registerScenes();
        lists::registerFilterScenes();
        home::registerScenes();
        signup::registerScenes();
        earnings::registerScenes();
        wallet::registerScenes();
        availability::registerScenes();
        profile::registerScenes();
        taxi::registerScenes();
        entry::registerScenes();
    });
}

} // namespace drovel
