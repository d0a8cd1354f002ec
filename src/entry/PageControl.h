#pragma once
#include <QWidget>

namespace drovel {

// A row of dots, the current one filled: where the agent is in a sequence of pages.
class PageControl : public QWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget *parent = nullptr) : QWidget(parent) {}

    int numberOfPages() const { return m_pages; }
    void setNumberOfPages(int pages);
    int currentPage() const { return m_current; }
    void setCurrentPage(int page);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_pages = 0;
    int m_current = 0;
};

} // namespace drovel
