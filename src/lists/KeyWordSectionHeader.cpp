#include "lists/KeyWordSectionHeader.h"

#include "lists/KeyWordSectionHeaderDelegate.h"

#include "state/Constants.h"
#include "state/Singleton.h"
#include "util/Texts.h"

#include "kit/ui/Fonts.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/View.h"

#include <QEvent>
#include <QLineEdit>

namespace drovel {
namespace {
constexpr double designHeight = 70;
}

KeyWordSectionHeader::KeyWordSectionHeader(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    kit::View::setBackgroundColor(this, Qt::white);
    searchIcon = new kit::ImageView(this);
    searchIcon->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
    keywordTextField = new QLineEdit(this);
    seperationView = new QWidget(this);
    awakeFromNib();
}

void KeyWordSectionHeader::awakeFromNib()
{
    searchIcon->setImage(Singleton::shared().imageFromBundle(QStringLiteral("searchIcon")));
    searchIcon->setTemplateTint(Qt::black);
    const QFont font = kit::Fonts::font(QStringLiteral("Montserrat-Regular"), constants::scaledToScreenWidth(18));
    keywordTextField->setPlaceholderText(keywordText());
    keywordTextField->setFont(font);
    keywordTextField->setFrame(false);
    keywordTextField->setClearButtonEnabled(true);
    keywordTextField->setStyleSheet(QStringLiteral("QLineEdit { color: black; background: transparent; }"));
    QPalette palette = keywordTextField->palette();
    palette.setColor(QPalette::PlaceholderText, Qt::black);
    keywordTextField->setPalette(palette);
    kit::View::setBackgroundColor(seperationView, QColor(0, 0, 0, int(255 * 0.05)));

    keywordTextField->installEventFilter(this);
    connect(keywordTextField, &QLineEdit::textEdited, this, &KeyWordSectionHeader::fieldEdited);
    connect(keywordTextField, &QLineEdit::returnPressed, this, [this] { textFieldShouldReturn(); });
}

QString &KeyWordSectionHeader::keyword() const
{
    Singleton &session = Singleton::shared();
    return fromAgentWallet ? session.searchedTextForWallet : session.searchedText;
}

bool KeyWordSectionHeader::textFieldShouldBeginEditing()
{
    m_editing = true;
    if (delegate)
        delegate->keywordEditingDidBegin();
    return true;
}

bool KeyWordSectionHeader::textFieldShouldEndEditing()
{
    m_editing = false;
    if (delegate)
        delegate->keywordEditingDidEnd();
    return true;
}

bool KeyWordSectionHeader::shouldChangeCharacters(qsizetype location, qsizetype length, const QString &replacement)
{
    QString text = m_beforeChange.value_or(keywordTextField ? keywordTextField->text() : QString());
    location = std::clamp<qsizetype>(location, 0, text.size());
    length = std::clamp<qsizetype>(length, 0, text.size() - location);
    keyword() = text.replace(location, length, replacement);
    return true;
}

bool KeyWordSectionHeader::textFieldShouldReturn()
{
    if (m_editing)
        textFieldShouldEndEditing();
    if (keywordTextField)
        keywordTextField->clearFocus();
    return false;
}

bool KeyWordSectionHeader::textFieldShouldClear()
{
    keyword().clear();
    return true;
}

// The field has already changed: the edit is worked out as the one range that differs from the
// keyword it showed, so every change goes through the same rule as a keystroke.
void KeyWordSectionHeader::fieldEdited(const QString &text)
{
    const QString before = keyword();
    qsizetype prefix = 0;
    while (prefix < before.size() && prefix < text.size() && before[prefix] == text[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < before.size() - prefix && suffix < text.size() - prefix &&
           before[before.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;
    m_beforeChange = before;
    shouldChangeCharacters(prefix, before.size() - prefix - suffix, text.mid(prefix, text.size() - prefix - suffix));
    m_beforeChange.reset();
}

bool KeyWordSectionHeader::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == keywordTextField) {
        if (event->type() == QEvent::FocusIn && !m_editing)
            textFieldShouldBeginEditing();
        else if (event->type() == QEvent::FocusOut && m_editing)
            textFieldShouldEndEditing();
    }
    return QWidget::eventFilter(watched, event);
}

QSize KeyWordSectionHeader::sizeHint() const
{
    return {int(constants::screenWidth()), int(constants::scaledToScreenWidth(designHeight))};
}

void KeyWordSectionHeader::resizeEvent(QResizeEvent *)
{
    const int h = height();
    const int margin = int(constants::scaledToScreenWidth(20));
    const int icon = int(constants::scaledToScreenWidth(18));
    searchIcon->setGeometry(margin, (h - icon) / 2, icon, icon);
    const int left = margin + icon + margin / 2;
    keywordTextField->setGeometry(left, 0, std::max(0, width() - left - margin), h);
    seperationView->setGeometry(0, h - 1, width(), 1);
}

} // namespace drovel
