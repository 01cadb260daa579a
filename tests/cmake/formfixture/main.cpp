/*
 * Builds the form-backed Shown widget and prints its label text.
 */
#include "shown.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const Shown shown;
    std::printf("%s\n", qPrintable(shown.text()));
    return 0;
}
