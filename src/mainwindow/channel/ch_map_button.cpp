#include "mainwindow/channel/ch_map_button.h"

#include "mainwindow/channel/mymenuitem.h"
#include "model/devicemodel.h"
#include "widgets/qmsgbox.h"

#include <QAction>
#include <QMenu>
#include <QMutexLocker>
#include <QWidgetAction>

#include <algorithm>
#include <iterator>

namespace {

enum Section { FrontLeft, FrontRight, RearLeft, RearRight, sectionCount };

constexpr int lockedAnswerMs = 2000;

bool isOutputChannel(int channel)
{
    return channel >= 0 && channel < outputChannelCount;
}

// English is set smaller: its names are longer than the Chinese ones.
QString fontSizeStyle()
{
    const int points = language == 1 ? 9 : 12;
    return QStringLiteral("font-size:") + QString::number(qRound(points * uiScaleFactor))
           + QStringLiteral("px");
}

} // namespace

CH_Map_Button::CH_Map_Button(QWidget *parent)
    : QPushButton(parent),
      channel(-1),
      shownType(0),
      locked(false),
      typeMenu(nullptr),
      frontMenu(nullptr),
      rearMenu(nullptr),
      centreMenu(nullptr),
      subwooferMenu(nullptr),
      surroundMenu(nullptr),
      typeActions{},
      sectionItems{},
      sectionActions{}
{
    buildMenu(true);
}

QAction *CH_Map_Button::typeAction(int type) const
{
    return type >= 0 && type < typeCount ? typeActions[type] : nullptr;
}

void CH_Map_Button::buildMenu(bool connectClick)
{
    // A rebuild brings new actions, named in the language of the moment.
    for (QAction *&action : typeActions) {
        delete action;
        action = nullptr;
    }
    typeMenu = new QMenu(this);
    typeMenu->addAction(createTypeAction(0, tr("空")));
    buildFrontMenu();
    buildRearMenu();
    for (int i = 0; i < sectionCount; ++i)
        sectionItems[i] = qobject_cast<MyMenuItem *>(sectionActions[i]->defaultWidget());
    centreMenu = typeMenu->addMenu(tr("中置"));
    addNamedTypeActions(centreMenu, { 19, 20, 21, 29 });
    subwooferMenu = typeMenu->addMenu(tr("超低"));
    addNamedTypeActions(subwooferMenu, { 22, 23, 24 });
    surroundMenu = typeMenu->addMenu(tr("环绕"));
    addNamedTypeActions(surroundMenu, { 27, 28 });
    // The front mid-high positions stay valid codes, shown by name, but are no longer offered.
    createTypeAction(4, channelTypeNames[4]);
    createTypeAction(10, channelTypeNames[10]);

    typeMenu->setStyleSheet(fontSizeStyle());
    connect(typeMenu, &QMenu::triggered, this, &CH_Map_Button::CH_Map_Changed);
    if (connectClick)
        connect(this, &QPushButton::clicked, this, &CH_Map_Button::popupmenu);
}

void CH_Map_Button::buildFrontMenu()
{
    const QStringList words = speakerWords();
    frontMenu = typeMenu->addMenu(tr("前置"));
    sectionActions[FrontLeft] = createSection(frontMenu, tr("左"));
    addTypeActions(frontMenu, { 1, 2, 5, 3, 6 }, words);
    sectionActions[FrontRight] = createSection(frontMenu, tr("右"));
    addTypeActions(frontMenu, { 7, 8, 11, 9, 12 }, words);
}

void CH_Map_Button::buildRearMenu()
{
    const QStringList words = speakerWords();
    rearMenu = typeMenu->addMenu(tr("后置"));
    sectionActions[RearLeft] = createSection(rearMenu, tr("左"));
    addTypeActions(rearMenu, { 13, 25, 30, 14, 15 }, words);
    sectionActions[RearRight] = createSection(rearMenu, tr("右"));
    addTypeActions(rearMenu, { 16, 26, 31, 17, 18 }, words);
}

// The five speakers of one side, in the order both sides list them.
QStringList CH_Map_Button::speakerWords()
{
    return { tr("高频"), tr("中频"), tr("中低频"), tr("低频"), tr("全频") };
}

QAction *CH_Map_Button::createTypeAction(int type, const QString &text)
{
    auto *action = new QAction(text, this);
    action->setCheckable(true);
    action->setData(type);
    typeActions[type] = action;
    return action;
}

QWidgetAction *CH_Map_Button::createSection(QMenu *menu, const QString &title)
{
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(new MyMenuItem(title));
    action->setEnabled(false);
    menu->addAction(action);
    return action;
}

void CH_Map_Button::addTypeActions(QMenu *menu, std::initializer_list<int> types,
                                   const QStringList &texts)
{
    int i = 0;
    for (int type : types)
        menu->addAction(createTypeAction(type, texts.at(i++)));
}

void CH_Map_Button::addNamedTypeActions(QMenu *menu, std::initializer_list<int> types)
{
    for (int type : types)
        menu->addAction(createTypeAction(type, channelTypeNames[type]));
}

int CH_Map_Button::channelType() const
{
    if (!isOutputChannel(channel))
        return 0;
    QMutexLocker locker(&commLock);
    return workingSystem.channelTypes[channel];
}

void CH_Map_Button::refreshLabel()
{
    int type = 0;
    if (isOutputChannel(channel)) {
        QMutexLocker locker(&commLock);
        quint8 &stored = workingSystem.channelTypes[channel];
        // An unknown code from the processor or a file stands for "none"; the change detection
        // then sends the 0. The locked tuning keeps it until it is unlocked.
        if (stored >= typeCount && !dataLocked)
            stored = 0;
        type = stored < typeCount ? stored : 0;
    }
    shownType = type;
    // Setting a sheet polishes the button again, which costs more than the rest of the refresh.
    const QString style = fontSizeStyle();
    if (styleSheet() != style)
        setStyleSheet(style);
    setText(channelTypeNames[type]);
}

void CH_Map_Button::setLocked(bool value)
{
    locked = value;
    setCursor(locked ? Qt::ArrowCursor : Qt::PointingHandCursor);
    setEnabled(!locked);
    update();
}

void CH_Map_Button::retranslateMenu()
{
    disconnect(typeMenu, &QMenu::triggered, this, &CH_Map_Button::CH_Map_Changed);
    delete typeMenu;
    typeMenu = frontMenu = rearMenu = centreMenu = subwooferMenu = surroundMenu = nullptr;
    buildMenu(false);
    refreshLabel();
}

void CH_Map_Button::resetActions()
{
    for (QAction *action : typeActions) {
        action->setChecked(false);
        action->setEnabled(true);
    }
}

void CH_Map_Button::updateAvailability()
{
    resetActions();
    quint8 types[outputChannelCount];
    {
        QMutexLocker locker(&commLock);
        std::copy(std::begin(workingSystem.channelTypes), std::end(workingSystem.channelTypes),
                  types);
    }
    for (int other = 0; other < outputChannelCount; ++other) {
        // A code above 31 is kept while the data are locked; it names no action.
        if (other != channel && types[other] != 0 && types[other] < typeCount)
            typeActions[types[other]]->setEnabled(false);
    }
}

void CH_Map_Button::popupmenu()
{
    if (locked)
        return;
    // The cover keeps the mouse away while the data are locked, but not a key.
    if (dataLocked) {
        showMsgBox(tr("数据已加密"), MsgBoxKind::Information, MsgBoxButtons::OkOnly,
                   lockedAnswerMs);
        return;
    }
    updateAvailability();
    const int own = channelType();
    if (own != 0 && own < typeCount)
        typeActions[own]->setChecked(true);
    typeMenu->exec(mapToGlobal(QPoint(0, height())));
}

void CH_Map_Button::CH_Map_Changed(QAction *mAct)
{
    // The lock may have come with a read-out while the menu was open.
    if (!mAct || !isOutputChannel(channel) || dataLocked)
        return;
    const int type = mAct->data().toInt();
    if (type < 0 || type >= typeCount)
        return;
    {
        QMutexLocker locker(&commLock);
        workingSystem.channelTypes[channel] = quint8(type);
        // Every choice, the same type again included, brings the type's crossover and mix.
        setDefaultCrossover(channel);
        setDefaultMix(channel);
    }
    refreshLabel();
    emit CHTypeChanged();
}
