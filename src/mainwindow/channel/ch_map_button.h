#pragma once

// The channel-type button of an output-channel strip: shows the speaker position its channel
// drives and offers the others in a popup menu, grouped front, rear, centre, subwoofer and
// surround. A type held by another channel is greyed out, so each position is taken once.

#include <QPushButton>
#include <QStringList>

#include <initializer_list>

class MyMenuItem;
class QAction;
class QMenu;
class QWidgetAction;

class CH_Map_Button : public QPushButton {
    Q_OBJECT

public:
    static constexpr int typeCount = 32;

    explicit CH_Map_Button(QWidget *parent = nullptr);

    void buildMenu(bool connectClick);
    void refreshLabel();
    void setLocked(bool locked);
    void retranslateMenu();
    void resetActions();
    void updateAvailability();

    void setChannel(int outputChannel) { channel = outputChannel; }
    int outputChannel() const { return channel; }
    int shownTypeCode() const { return shownType; }
    bool isLocked() const { return locked; }
    QMenu *menu() const { return typeMenu; }
    QAction *typeAction(int type) const;

signals:
    void CHTypeChanged();

public slots:
    void CH_Map_Changed(QAction *mAct);
    void popupmenu();

private:
    QAction *createTypeAction(int type, const QString &text);
    QWidgetAction *createSection(QMenu *menu, const QString &title);
    void addTypeActions(QMenu *menu, std::initializer_list<int> types, const QStringList &texts);
    void addNamedTypeActions(QMenu *menu, std::initializer_list<int> types);
    void buildFrontMenu();
    void buildRearMenu();
    static QStringList speakerWords();
    void applyFontSize();
    int channelType() const;

    int channel;
    int shownType;
    bool locked;
    QMenu *typeMenu;
    QMenu *frontMenu;
    QMenu *rearMenu;
    QMenu *centreMenu;
    QMenu *subwooferMenu;
    QMenu *surroundMenu;
    QAction *typeActions[typeCount];
    // The left and right titles of the front and rear submenus.
    MyMenuItem *sectionItems[4];
    QWidgetAction *sectionActions[4];
};
