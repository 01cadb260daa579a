/*
 * Declares the painting recipes that the picture table points to, each matching the Recipe
 * signature so that a table row can name it directly. main renders a row by filling a transparent
 * image of the row's exact size and calling its recipe with a painter on that image and the row
 * itself. A recipe takes its size, state, text and param from the row. The enums below are plain
 * ints, so the table can store a variant in Picture::param, and each recipe reads the values meant
 * for it.
 */
#pragma once

#include "picture.h"

// Controls
void dialogButton(QPainter &p, const Picture &pic);
void menuButton(QPainter &p, const Picture &pic);
void barButton(QPainter &p, const Picture &pic);
void usbButton(QPainter &p, const Picture &pic);
void letterButton(QPainter &p, const Picture &pic);
void linkButton(QPainter &p, const Picture &pic);
void presetButton(QPainter &p, const Picture &pic);
void eqModeButton(QPainter &p, const Picture &pic);
void channelNameButton(QPainter &p, const Picture &pic);
void curveToggle(QPainter &p, const Picture &pic);
void comboPicture(QPainter &p, const Picture &pic);
void verticalTrack(QPainter &p, const Picture &pic);
void horizontalTrack(QPainter &p, const Picture &pic);
void stepButton(QPainter &p, const Picture &pic);
void barHandle(QPainter &p, const Picture &pic);
void knobHandle(QPainter &p, const Picture &pic);
void muteButton(QPainter &p, const Picture &pic);
void polarityButton(QPainter &p, const Picture &pic);
void bandBypassButton(QPainter &p, const Picture &pic);
void soloIndicator(QPainter &p, const Picture &pic);
void editField(QPainter &p, const Picture &pic);
void chooseFileButton(QPainter &p, const Picture &pic);
void valueField(QPainter &p, const Picture &pic);
void mixSwitch(QPainter &p, const Picture &pic);

// Icons
void windowButton(QPainter &p, const Picture &pic);
void menuArrow(QPainter &p, const Picture &pic);
void messageIcon(QPainter &p, const Picture &pic);
void tweeterIcon(QPainter &p, const Picture &pic);
void coneIcon(QPainter &p, const Picture &pic);
void subwooferIcon(QPainter &p, const Picture &pic);

// Backgrounds and large pictures
void mainBackground(QPainter &p, const Picture &pic);
void delayBackground(QPainter &p, const Picture &pic);
void mixerBackground(QPainter &p, const Picture &pic);
void aboutBackground(QPainter &p, const Picture &pic);
void bandColumnBackground(QPainter &p, const Picture &pic);
void graphLogo(QPainter &p, const Picture &pic);
void progressBack(QPainter &p, const Picture &pic);
void progressFront(QPainter &p, const Picture &pic);

// Variants selected by Picture::param
enum Direction { FacingRight = 0, FacingLeft = 1, FacingDown = 2, FacingUp = 3 };
enum TrackKind { GainTrack = 0, EqTrack = 1, DelayTrack = 2, MasterTrack = 3, MixerTrack = 4 };
enum EqModeIcon { BypassIcon = 0, RestoreIcon = 1, ResetIcon = 2, PeqIcon = 3, GeqIcon = 4 };
// The values are consecutive from 0; messageIcon switches on them and paints nothing for any other
// param.
enum MessageKind {
    WarnIcon = 0,
    InfoIcon,
    ErrorIcon,
    UpgradeFailIcon,
    UpgradeDoneIcon,
    UsbClosedIcon
};
// windowButton tests only for CloseButton, so every other value draws the minimise dash.
enum WindowButtonKind { CloseButton = 0, MinimiseButton = 1 };
// subwooferIcon places the driver and the L or R letter by these values.
enum SubwooferSide { SubLeft = 0, SubRight = 1, SubCentre = 2 };
