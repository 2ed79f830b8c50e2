#include "viewer/autoplay.h"

#include <QCoreApplication>

void AutoPlay::run(const std::function<bool()> &hasNext, const std::function<void()> &showNext)
{
    AutoPlayStop = false;
    while (hasNext() && !AutoPlayStop) {
        showNext();
        // Lets the view repaint and Stop and the other buttons reach us.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
