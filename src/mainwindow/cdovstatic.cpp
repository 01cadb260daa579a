/*
 * Keeps the graph kind and channel the window configures and repaints on request; the geometry,
 * GEQ-mode and bypass arguments are accepted and left unused.
 */
#include "cdovstatic.h"

CDovStatic::CDovStatic(QWidget *parent)
    : QLabel(parent), kind(4), channel(0)
{
}

void CDovStatic::configureGraph(int, int, int, int, int graphKind, int graphChannel)
{
    kind = graphKind;
    channel = graphChannel;
}

void CDovStatic::refreshCurve(int)
{
    update();
}

void CDovStatic::setGeqMode(bool, bool)
{
}

void CDovStatic::setBypassDisplay(bool)
{
}
