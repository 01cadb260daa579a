#include "widgets/theme.h"

#include "model/devicemodel.h"
#include "widgets/menulinefilter.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QWidget>

#include <cmath>

QList<QStringList> themeTable = {{QStringLiteral("0"), QStringLiteral("Default")}};
int currentThemeId = 0;

void applyTheme(int themeId)
{
    QString folder;
    bool found = false;
    // The last matching row wins, so a later row can override an earlier one.
    for (const QStringList &row : qAsConst(themeTable)) {
        bool isNumber = false;
        if (row.size() >= 2 && row.at(0).toInt(&isNumber, 10) == themeId && isNumber) {
            folder = row.at(1);
            found = true;
        }
    }
    if (!found)
        return;

    QFile file(QStringLiteral(":/Theme/%1/MainStyle.qss").arg(folder));
    if (file.open(QIODevice::ReadOnly)) {
        // The sheet names fonts in Chinese; decode it as UTF-8 whatever the locale codec is.
        QString styleSheet = QString::fromUtf8(file.readAll());
        if (uiScaleFactor > 1)
            styleSheet = scaleStyleSheet(styleSheet, uiScaleFactor);
        if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
            app->setStyleSheet(styleSheet);
            // The sheet's menus need a hand where its selectors cannot reach.
            if (!app->findChild<MenuLineFilter *>(QString(), Qt::FindDirectChildrenOnly))
                app->installEventFilter(new MenuLineFilter(app));
        }
        file.close();
    }

    themeRootPath = QStringLiteral(":/Theme/%1/").arg(folder);
    themePublicPath = themeRootPath + QStringLiteral("Public/");
    themeOutputPath = themeRootPath + QStringLiteral("Output/");
    themeButtonPath = themeRootPath + QStringLiteral("Button/");
}

QString scaleStyleSheet(const QString &styleSheet, float factor)
{
    // Without Unicode properties \d is ASCII only, the digits a style sheet can hold.
    static const QRegularExpression pixels(QStringLiteral("(\\d+)px"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString text = styleSheet;
    int from = 0;
    while (from < text.length() - 1) {
        const QRegularExpressionMatch match = pixels.match(text, from);
        if (!match.hasMatch())
            break;
        const double value = match.captured(1).toDouble();
        const QString scaled = QString::number(std::floor(value * double(factor) + 0.5), 'f', 0);
        text.replace(match.capturedStart(1), match.capturedLength(1), scaled);
        from = match.capturedStart(1) + scaled.length() + 1;
    }
    return text;
}

void scaleWindowGeometry(QWidget *window, float factor)
{
    const auto scaled = [factor](int v) { return int(v * factor); };
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (QWidget *child : children) {
        const QRect r = child->geometry();
        child->resize(scaled(r.width()), scaled(r.height()));
        child->move(scaled(r.x()), scaled(r.y()));
    }
    window->resize(scaled(window->width()), scaled(window->height()));
    // The fixed-size hint holds only on Windows; elsewhere a window manager would let the user
    // stretch a dialog drawn for one size.
    if (window->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint))
        window->setFixedSize(window->size());
}
