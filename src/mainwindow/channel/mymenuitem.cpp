/*
 * Builds a menu row that holds only a title label, laid out edge to edge so the label fills the
 * row.
 */
#include "mainwindow/channel/mymenuitem.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

// Height floor in pixels, so a short title still gives a full-height row.
constexpr int minimumRowHeight = 28;

} // namespace

MyMenuItem::MyMenuItem(const QString &title, QWidget *parent)
    : QWidget(parent), titleLabel(new QLabel(title, this))
{
    // The style sheet selects the title by this name.
    titleLabel->setObjectName(QStringLiteral("MyQMenuTitle"));
    // No margins or spacing, so the style sheet alone shapes the title.
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleLabel);
    setMinimumHeight(minimumRowHeight);
}

QString MyMenuItem::title() const
{
    return titleLabel->text();
}
