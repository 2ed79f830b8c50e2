#pragma once
// What the main window's sources share and nobody else needs.

#include "viewer/handlerguard.h"
#include "viewer/mail.h"

template <typename F> void TFormMain::guarded(const QString &file, F &&work)
{
    runGuarded([this](const QString &text) { showErrMessage(text); }, file, std::forward<F>(work));
}
