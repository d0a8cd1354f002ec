#include "lists/NewTaskCell.h"

#include "lists/Logging.h"
#include "model/TasksAssignedToDate.h"
#include "state/Constants.h"
#include "util/JsonRead.h"
#include "util/Localization.h"
#include "util/Texts.h"
#include "widgets/ScreenChrome.h"

#include "kit/core/Clock.h"
#include "kit/core/Device.h"
#include "kit/core/Dispatch.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Gestures.h"
#include "kit/ui/Nib.h"
#include "kit/ui/View.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace drovel {
namespace {

const QColor acceptGreen(15, 189, 52);
const QColor declineRed(229, 19, 19);
const QColor separatorColor(0, 0, 0, 38);
const QColor moreJobsBlue(70, 149, 246);
constexpr int sideMargin = 13;
constexpr int textLeading = 40;
constexpr int dotSize = 9;

int textHeight(const QLabel *label, int width)
{
    if (!label || label->isHidden() || label->text().isEmpty())
        return 0;
    return label->heightForWidth(width) > 0 ? label->heightForWidth(width) : label->sizeHint().height();
}

} // namespace

NewTaskCell::NewTaskCell(QWidget *parent) : QWidget(parent)
{
    cardView = new QWidget(this);
    cardView->setAttribute(Qt::WA_TransparentForMouseEvents);
    dot = new QWidget(this);
    patternLine = new QWidget(this);
    firstLine = new QLabel(this);
    secondLine = new QLabel(this);
    seperatorLine = new QWidget(this);
    metadataLabel = new QLabel(this);
    metaDataBottomLine = new QWidget(this);
    kit::View::setBackgroundColor(metaDataBottomLine, separatorColor);
    distanceFromCurrentLoc = new QLabel(this);
    bottomLineView = new QWidget(this);
    moreJobLabel = new QLabel(this);
    declineButton = new QPushButton(this);
    declineButton->setFlat(true);
    accept = new QWidget(this);
    for (QLabel *label : {firstLine.data(), secondLine.data(), metadataLabel.data()}) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    connect(declineButton, &QPushButton::clicked, this, [this] { Q_EMIT declineTapped(tag); });
    // One recogniser for the card's life, however often it is filled.
    new kit::TapGestureRecognizer(accept, [this](kit::GestureRecognizer &) { Q_EMIT acceptTapped(tag); });
    resize(int(constants::screenWidth()), 140);
    awakeFromNib();
}

NewTaskCell::~NewTaskCell()
{
    if (timerButton)
        timerButton->delegate = nullptr;
}

void NewTaskCell::awakeFromNib()
{
    declineButton->setText(declineText());
    kit::View::setTextColor(declineButton, declineRed);
    declineButton->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(16)));
    distanceFromCurrentLoc->clear();
    distanceFromCurrentLoc->setFont(kit::Fonts::font(QStringLiteral("Montserrat-SemiBold"), constants::scaledToScreenWidth(16)));
    kit::View::setTextColor(distanceFromCurrentLoc, Qt::black);
    kit::View::setBackgroundColor(accept, acceptGreen);
    kit::View::setCornerRadius(accept, 7);
    seperatorLine->hide();
    fillWithDottedPattern(patternLine);
    metadataLabel->clear();
    metaDataBottomLine->hide();
    bottomLineView->hide();
    kit::View::setTextColor(moreJobLabel, moreJobsBlue);
    moreJobLabel->setFont(kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(14)));
}

void NewTaskCell::applyTaskViewStyle()
{
    m_taskView = true;
    firstLineLabelLeading = 0;
    dot->hide();
    patternLine->hide();
    seperatorLine->show();
    metaDataBottomLine->show();
    kit::View::setBackgroundColor(seperatorLine, separatorColor);
    kit::View::setBackgroundColor(metaDataBottomLine, separatorColor);
    layOut();
}

void NewTaskCell::configureDot(const kit::IndexPath &path, const QList<QList<TaskPtr>> &groups)
{
    const qsizetype n = groups.value(path.section).size();
    const bool single = n <= 1;
    const bool first = path.row == 0;
    const bool last = path.row == n - 1;
    m_dotFill = single || first ? QColor(Qt::black) : QColor(Qt::white);
    m_dotBorder = single || first ? QColor(Qt::white) : QColor(Qt::black);
    kit::View::setBackgroundColor(dot, m_dotFill);
    kit::View::setCornerRadius(dot, 4.5);
    kit::View::setBorder(dot, 0.5, m_dotBorder);
    patternLine->setVisible(!single && !last);
}

void NewTaskCell::roundCardCorners(const kit::IndexPath &path, const QList<QList<TaskPtr>> &groups)
{
    const qsizetype n = groups.value(path.section).size();
    const bool single = n <= 1;
    m_topRadius = single || path.row == 0 ? 15 : 0;
    m_bottomRadius = single || path.row == n - 1 ? 15 : 0;
    update();
}

std::pair<QString, QString> NewTaskCell::actionTitles(std::optional<qint64> acceptButton, bool isPool)
{
    if (acceptButton == 1)
        return {acceptText(), declineText()};
    if (isPool)
        return {acknowledgeText(), QString()};
    if (acceptButton == 2)
        return {okText(), QString()};
    if (acceptButton == 0)
        return {acknowledgeText(), QString()};
    return {};
}

int NewTaskCell::countdownSeconds(const TasksAssignedToDate &task)
{
    const qint64 limit = task.time_left_in_seconds.value_or(0);
    if (limit < 1)
        return 0;
    const qint64 elapsed = task.jobCreationTime.isValid() ? task.jobCreationTime.secsTo(kit::Clock::now()) : 0;
    qCDebug(lcLists).noquote() << "timeInterval:- " << elapsed;
    return limit - elapsed > 0 ? int(limit - elapsed) : 1;
}

void NewTaskCell::configureActions(const kit::IndexPath &path, const QList<QList<TaskPtr>> &groups, bool isPool)
{
    const auto &group = groups.value(path.section);
    const TaskPtr task = group.value(path.row);
    if (!task)
        return;
    const auto [acceptTitle, declineTitle] = actionTitles(task->accept_button, isPool);
    const int seconds = countdownSeconds(*task);
    if (group.size() > 1 && path.row != group.size() - 1) {
        showActionControls(true, isPool);
        stopCountdown();
        return;
    }
    showActionControls(false, isPool);
    const TaskPtr &first = group.first();
    setUpTimerButton(acceptTitle, declineTitle, seconds,
                     first && first->jobId ? QString::number(*first->jobId) : QString());
}

void NewTaskCell::showActionControls(bool hidden, bool isPool)
{
    accept->setHidden(hidden);
    declineButton->setHidden(hidden);
    if (!hidden) {
        bottomConstraint = bottomConstant;
        bottomLineView->setVisible(isPool);
        if (isPool)
            kit::View::setBackgroundColor(bottomLineView, separatorColor);
    } else {
        bottomConstraint = 0;
        bottomLineView->hide();
    }
    layOut();
}

void NewTaskCell::setUpTimerButton(const QString &acceptTitle, const QString &declineTitle, int seconds,
                                   const QString &jobId)
{
    stopCountdown();
    layOut();
    if (auto *button = kit::Nib::loadFirst<TimerButton>(QStringLiteral("TimerButton"))) {
        timerButton = button;
        button->setParent(accept);
        button->setGeometry(0, 0, accept->width(), accept->height());
        button->jobId = jobId;
        button->delegate = this;
        button->titleLabel->setText(acceptTitle);
        button->show();
        button->startCountdown(seconds);
    }
    declineButton->setText(declineTitle);
    if (!declineTitle.isEmpty()) {
        m_placement = AcceptPlacement::laidOut;
        declineButton->show();
    } else {
        declineButton->hide();
        m_placement = QApplication::layoutDirection() == Qt::RightToLeft ? AcceptPlacement::mirrored
                                                                          : AcceptPlacement::centred;
    }
    layOut();
}

void NewTaskCell::stopCountdown()
{
    if (!timerButton)
        return;
    QPointer<TimerButton> button = timerButton;
    timerButton = nullptr;
    button->delegate = nullptr;
    // Removed once the label has finished cancelling, outside its own call.
    const auto remove = [button] {
        kit::Dispatch::main([button] { delete button.data(); });
    };
    button->hide();
    if (button->timerLabel)
        button->timerLabel->cancel(remove);
    else
        remove();
}

void NewTaskCell::timerFinished(const QString &jobId)
{
    if (delegate)
        delegate->onOfferCountdownFinished(jobId);
}

double NewTaskCell::roundedToHundredths(double value)
{
    // Fifteen significant digits drop the binary noise, so 12.345 rounds as the decimal it is.
    const QString digits = QString::number(std::fabs(value), 'f', 12);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const qint64 whole = digits.left(point).toLongLong();
    const qint64 hundredths = digits.mid(point + 1, 2).toLongLong();
    const bool up = digits.at(point + 3) >= QLatin1Char('5');
    const double rounded = double(whole * 100 + hundredths + (up ? 1 : 0)) / 100.0;
    return value < 0 ? -rounded : rounded;
}

QString NewTaskCell::distanceText(double metres, bool inKilometres)
{
    const double amount = roundedToHundredths(inKilometres ? metres / 1000.0 : metres / 1000.0 * 0.621371);
    QString number = json::numberText(amount);
    if (!number.contains(QLatin1Char('.')) && !number.contains(QLatin1Char('e')))
        number += QStringLiteral(".0");
    return QLatin1Char(' ') + number + QLatin1Char(' ') + (inKilometres ? kmAwayText() : milesAwayText());
}

int NewTaskCell::heightForWidth(int width) const
{
    const int textWidth = std::max(0, width - 2 * sideMargin - textLeading - 12);
    int h = 14 + textHeight(firstLine, textWidth) + 6 + textHeight(secondLine, textWidth) + 10;
    if (m_taskView)
        h += 1 + 8;
    const int details = textHeight(distanceFromCurrentLoc, textWidth) + textHeight(moreJobLabel, textWidth) +
                        textHeight(metadataLabel, textWidth);
    if (m_taskView || details > 0)
        h += details + 8;
    return h + bottomConstraint;
}

void NewTaskCell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOut();
}

void NewTaskCell::layOut()
{
    const int w = width();
    const int cardWidth = std::max(0, w - 2 * sideMargin);
    cardView->setGeometry(sideMargin, 0, cardWidth, height());
    const int leading = m_taskView ? 16 : textLeading;
    const int textX = sideMargin + leading;
    const int textWidth = std::max(0, cardWidth - leading - 12);
    int y = 14;
    dot->setGeometry(sideMargin + 16, y + 5, dotSize, dotSize);
    patternLine->setGeometry(sideMargin + 16 + dotSize / 2, y + 5 + dotSize, 2, std::max(0, height() - y - 5 - dotSize));
    const int first = textHeight(firstLine, textWidth);
    firstLine->setGeometry(textX, y, textWidth, first);
    y += first + 6;
    if (m_taskView) {
        seperatorLine->setGeometry(textX, y, textWidth, 1);
        y += 8;
    }
    const int second = textHeight(secondLine, textWidth);
    secondLine->setGeometry(textX, y, textWidth, second);
    y += second + 8;
    // The details under the address; the pool fills them in either layout, and empty ones take no room.
    for (QLabel *detail : {distanceFromCurrentLoc.data(), moreJobLabel.data(), metadataLabel.data()}) {
        const int h = textHeight(detail, textWidth);
        detail->setGeometry(textX, y, textWidth, h);
        y += h;
    }
    metaDataBottomLine->setGeometry(textX, y + 4, textWidth, 1);
    // The controls sit in the bottom strip: decline on the leading half, accept on the trailing.
    const int controlsTop = height() - bottomConstraint + 8;
    bottomLineView->setGeometry(sideMargin, controlsTop - 8, cardWidth, 1);
    const int half = (cardWidth - 3 * 12) / 2;
    QRect declineRect(sideMargin + 12, controlsTop, half, 44);
    QRect acceptRect(sideMargin + 24 + half, controlsTop, half, 44);
    if (QApplication::layoutDirection() == Qt::RightToLeft)
        std::swap(declineRect, acceptRect);
    if (m_placement == AcceptPlacement::centred) {
        // Alone on the card: in its middle, with room for a longer title beside the countdown.
        acceptRect.setWidth(std::max(half, cardWidth * 3 / 5));
        acceptRect.moveLeft(sideMargin + (cardWidth - acceptRect.width()) / 2);
    }
    declineButton->setGeometry(declineRect);
    accept->setGeometry(acceptRect);
    if (timerButton)
        timerButton->setGeometry(0, 0, accept->width(), accept->height());
}

void NewTaskCell::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(sideMargin, 0, std::max(0, width() - 2 * sideMargin), height());
    QPainterPath path;
    const double t = m_topRadius;
    const double b = m_bottomRadius;
    path.moveTo(card.left() + t, card.top());
    path.lineTo(card.right() - t, card.top());
    path.quadTo(card.topRight(), QPointF(card.right(), card.top() + t));
    path.lineTo(card.right(), card.bottom() - b);
    path.quadTo(card.bottomRight(), QPointF(card.right() - b, card.bottom()));
    path.lineTo(card.left() + b, card.bottom());
    path.quadTo(card.bottomLeft(), QPointF(card.left(), card.bottom() - b));
    path.lineTo(card.left(), card.top() + t);
    path.quadTo(card.topLeft(), QPointF(card.left() + t, card.top()));
    p.fillPath(path, Qt::white);
}

} // namespace drovel
