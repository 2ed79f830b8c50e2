#pragma once
// The main window's handlers run their work through runGuarded: an exception must not cross a
// Qt event handler, where it would end the program. What the work raises is reported instead,
// in one line that names the file it concerns.

#include "library/mywil.h"
#include "viewer/viewertexts.h"

#include <QString>
#include <exception>
#include <new>

template <typename Report, typename Work>
void runGuarded(Report &&report, const QString &file, Work &&work)
{
    using viewertexts::describeError;
    try {
        work();
    } catch (const WilError &e) {
        report(describeError(file, e.message()));
    } catch (const std::bad_alloc &) {
        report(describeError(file, viewertexts::outOfMemory()));
    } catch (const std::exception &e) {
        report(describeError(file, QString::fromLocal8Bit(e.what())));
    } catch (...) {
        report(describeError(file, viewertexts::unexpectedError()));
    }
}
