#pragma once
#include <QString>

namespace drovel {

// The kind of list the drop-down shows. Only Language changes the sheet: its options are languages.
enum class SELECTED_MENU_FOR_DROP_DOWN { Ringtone, Navigation, Language, MapStyle, Rights };

// The settings screen, told of the option the agent chose.
class SettingDropDownDelegate {
public:
    virtual ~SettingDropDownDelegate() = default;
    // value: the option's text, or the language's code for a Language list.
    virtual void didSelectDropDownOption(const QString &value, SELECTED_MENU_FOR_DROP_DOWN menu) = 0;
};

} // namespace drovel
