#pragma once
#include "state/InvoiceControllerDelegate.h"
#include "widgets/navigationBar.h"
#include "util/WeakDelegate.h"

#include "kit/ui/ViewController.h"

#include <QPointer>
#include <QUrl>
#include <optional>

class QLabel;
class QTextBrowser;

namespace kit {
class RefreshControl;
}

namespace drovel {

// A web page full screen on a rounded card: the task's invoice (its HTML) or a page of the
// platform's by address, fetched and shown the same way. Pages run no script and fetch nothing
// else; a link opens outside only when it is a web address. Storyboard "Home", identifier and nib
// "InvoiceController".
class InvoiceController : public kit::ViewController, public InvoiceScreen, public NavigationDelegate {
    Q_OBJECT
    Q_PROPERTY(QString titleName READ titleNameText WRITE setTitleName)
    Q_PROPERTY(QUrl webUrl READ webAddress WRITE setWebUrl)
    Q_PROPERTY(bool checkExternalConditions MEMBER checkExternalConditions)
public:
    static inline const QString identifier = QStringLiteral("InvoiceController");
    static constexpr double pageTimeout = 60;

    explicit InvoiceController(QObject *parent = nullptr);

    QPointer<QWidget> background;
    QPointer<QTextBrowser> webView;
    QPointer<navigationBar> navigation;
    std::optional<qint64> jobId;
    std::optional<QString> htmlString;
    std::optional<QUrl> webUrl;
    std::optional<QString> titleName;
    WeakDelegate<InvoiceControllerDelegate> delegate;
    // Lets the agent's settings choose the invoice title; off for pages that keep their own.
    bool checkExternalConditions = true;
    // A page by address can be loaded again by the agent: a drag down from the top of the page.
    QPointer<kit::RefreshControl> refreshControl;
    QPointer<QLabel> refreshTitle;

    // ---- InvoiceScreen ----
    void setInvoice(std::optional<qint64> jobId, const QString &htmlString) override;
    void setInvoiceDelegate(InvoiceControllerDelegate *delegate) override { this->delegate = delegate; }

    void setupRefreshControl();
    void loadWebPage();
    void handleRefresh();
    void setNavigationBar();
    // The title the bar shows.
    QString titleText() const;
    void backAction() override;
    // Back at the home: its lists refresh.
    static void postNotification();

protected:
    QWidget *loadView() override;
    void viewDidLoad() override;
    void layoutContent() override;

private:
    QString titleNameText() const { return titleName.value_or(QString()); }
    void setTitleName(const QString &name) { titleName = name; }
    QUrl webAddress() const { return webUrl.value_or(QUrl()); }
    void setWebUrl(const QUrl &url) { webUrl = url.isEmpty() ? std::nullopt : std::optional<QUrl>(url); }
    void showPage(const QByteArray &body, const QUrl &address);
    // Back from the screen however it was shown: pushed, presented, or the root of a presented stack.
    void close();

    // The address of the page shown, once one has loaded.
    std::optional<QUrl> shownAddress;
};

} // namespace drovel
