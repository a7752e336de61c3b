/*
 * Supplies what the pages of the edit window share: the caption, a close button, a right-aligned
 * button row, a status bar and the main window's context. A page reaches the window through the
 * form pointer it was given, so the form must outlive its pages. DecodeTextFile stands apart and
 * turns the bytes of a text file into a string.
 */
#include "app/EditPage.h"

#include "app/TForm2.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringDecoder>

EditPageStatusBar::EditPageStatusBar(int panels, QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    setSizeGripEnabled(false);
    for (int i = 0; i < panels; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Panel%1").arg(i));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setContentsMargins(4, 0, 4, 0);
        panels_ << label;
        // The last panel takes the rest of the width, like the outcome panel of a page.
        if (i == 0)
            label->setMinimumWidth(50);
        addWidget(label, i == panels - 1 ? 1 : 0);
    }
    if (!panels_.isEmpty())
        panels_.first()->setText(QStringLiteral("Статус"));
}

QString EditPageStatusBar::panelText(int panel) const
{
    // An index outside the panels, negative ones included, reads as an empty string; setPanelText
    // ignores it likewise.
    return panel >= 0 && panel < panels_.size() ? panels_.at(panel)->text() : QString();
}

void EditPageStatusBar::setPanelText(int panel, const QString& text)
{
    if (panel >= 0 && panel < panels_.size())
        panels_.at(panel)->setText(text);
}

// ---------------------------------------------------------------------------------------------

EditPage::EditPage(TForm2* form, const QString& objectName) : QWidget(nullptr), form_(form)
{
    setObjectName(objectName);
}

const EditWindowContext& EditPage::context() const { return form_->context(); }

void EditPage::setCaption(const QString& caption) { form_->setWindowTitle(caption); }

QPushButton* EditPage::makeCloseButton()
{
    auto* button = new QPushButton(QStringLiteral("Закрыть"), this);
    button->setObjectName(QStringLiteral("CloseButton"));
    connect(button, &QPushButton::clicked, form_, &QDialog::reject);
    return button;
}

EditPageStatusBar* EditPage::makeStatusBar(int panels)
{
    statusBar_ = new EditPageStatusBar(panels, this);
    return statusBar_;
}

QHBoxLayout* EditPage::buttonRow(const QList<QWidget*>& buttons)
{
    // The row starts without a parent, so the caller must add it to a layout, which then owns it.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QWidget* b : buttons)
        row->addWidget(b);
    return row;
}

QString DecodeTextFile(const QByteArray& bytes)
{
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF"))
        view = view.sliced(3);
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call. The bytes CF F0, "Пр" in Windows-1251, fail here because F0 cannot follow CF in
    // UTF-8, so the second decoder takes them.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(view);
    if (!utf8.hasError())
        return text;
    QStringDecoder cp1251("windows-1251");
    return cp1251.isValid() ? QString(cp1251.decode(view)) : text;
}
