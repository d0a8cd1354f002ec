#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace kit {

// A screen: owns its view, which it loads once on first use.
class ViewController : public QObject {
    Q_OBJECT
public:
    explicit ViewController(QObject *parent = nullptr);
    ~ViewController() override;

    QWidget *view();
    bool isViewLoaded() const { return m_view != nullptr; }
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

protected:
    // Builds the view; the default makes an empty widget.
    virtual QWidget *loadView();
    virtual void viewDidLoad() {}

private:
    QPointer<QWidget> m_view;
    QString m_title;
};

// A top-level window holding one root controller. The first window made is the key window
// unless another is made key.
class Window : public QObject {
    Q_OBJECT
public:
    explicit Window(QObject *parent = nullptr);
    ~Window() override;

    static QList<Window *> windows();
    static Window *keyWindow();

    ViewController *rootViewController() const { return m_root; }
    void setRootViewController(ViewController *controller);
    void makeKeyAndVisible();
    bool isKeyWindow() const { return keyWindow() == this; }
    QWidget *widget() const { return m_widget.get(); }
    // Insets of the status and home areas, in points.
    QMargins safeAreaInsets() const { return m_safeArea; }
    void setSafeAreaInsets(QMargins insets) { m_safeArea = insets; }

private:
    std::unique_ptr<QWidget> m_widget;
    QPointer<ViewController> m_root;
    QMargins m_safeArea{0, 44, 0, 34};
};

} // namespace kit
