/*
 * Keeps the display names of the channel types. The source strings are marked with
 * QT_TRANSLATE_NOOP, so the translation tools collect them but nothing is translated at compile
 * time. At run time they are turned into the current language and written into the shared
 * channelTypeNames array, entry for entry by type code.
 */
#include "mainwindow/channel/channeltypenames.h"

#include "model/devicemodel.h"

#include <QCoreApplication>

namespace {

// Indexed by the type code, which the processor and the scene files store.
const char *const typeNames[channelTypeCount] = {
    QT_TRANSLATE_NOOP("Korrin", "空"),
    QT_TRANSLATE_NOOP("Korrin", "前左高频"),
    QT_TRANSLATE_NOOP("Korrin", "前左中频"),
    QT_TRANSLATE_NOOP("Korrin", "前左低频"),
    QT_TRANSLATE_NOOP("Korrin", "前左中高"),
    QT_TRANSLATE_NOOP("Korrin", "前左中低"),
    QT_TRANSLATE_NOOP("Korrin", "前左全频"),
    QT_TRANSLATE_NOOP("Korrin", "前右高频"),
    QT_TRANSLATE_NOOP("Korrin", "前右中频"),
    QT_TRANSLATE_NOOP("Korrin", "前右低频"),
    QT_TRANSLATE_NOOP("Korrin", "前右中高"),
    QT_TRANSLATE_NOOP("Korrin", "前右中低"),
    QT_TRANSLATE_NOOP("Korrin", "前右全频"),
    QT_TRANSLATE_NOOP("Korrin", "后左高频"),
    QT_TRANSLATE_NOOP("Korrin", "后左低频"),
    QT_TRANSLATE_NOOP("Korrin", "后左全频"),
    QT_TRANSLATE_NOOP("Korrin", "后右高频"),
    QT_TRANSLATE_NOOP("Korrin", "后右低频"),
    QT_TRANSLATE_NOOP("Korrin", "后右全频"),
    QT_TRANSLATE_NOOP("Korrin", "前中置高频"),
    QT_TRANSLATE_NOOP("Korrin", "前中置中频"),
    QT_TRANSLATE_NOOP("Korrin", "后中置高频"),
    QT_TRANSLATE_NOOP("Korrin", "左超低频"),
    QT_TRANSLATE_NOOP("Korrin", "右超低频"),
    QT_TRANSLATE_NOOP("Korrin", "超低频"),
    QT_TRANSLATE_NOOP("Korrin", "后左中频"),
    QT_TRANSLATE_NOOP("Korrin", "后右中频"),
    QT_TRANSLATE_NOOP("Korrin", "左环绕"),
    QT_TRANSLATE_NOOP("Korrin", "右环绕"),
    QT_TRANSLATE_NOOP("Korrin", "后中置中频"),
    QT_TRANSLATE_NOOP("Korrin", "后左中低"),
    QT_TRANSLATE_NOOP("Korrin", "后右中低"),
};

} // namespace

// Rewrites every entry on each call, so after a language switch no name is left in the old
// language.
void retranslateChannelTypeNames()
{
    // The "Korrin" context must match the one the table was marked with. With no translation
    // loaded, translate returns the source text unchanged.
    for (int type = 0; type < channelTypeCount; ++type)
        channelTypeNames[type] = QCoreApplication::translate("Korrin", typeNames[type]);
}
