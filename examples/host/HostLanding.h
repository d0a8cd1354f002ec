#pragma once
#include "kit/ViewController.h"

class QLabel;

// The host's own page after sign-in, shown where the framework's home screen would be while no home
// screen is registered: who is signed in, and whether the agent is on duty.
class HostLanding : public kit::ViewController {
    Q_OBJECT
public:
    // Registers the page as the home screen ("Home", "HomeNavigation") unless the framework has one.
    static void registerWhereHomeIsMissing();
    void refresh();

protected:
    QWidget *loadView() override;
    void viewWillAppear(bool animated) override;

private:
    QLabel *m_text = nullptr;
};
