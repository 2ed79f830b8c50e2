#pragma once
// Controls carry their inherited names as object names: tests and the translation files find
// them by those names.

#include <QLatin1String>
#include <utility>

template <typename W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Makes a W from `args` and names it.
template <typename W, typename... Args> W *named(const char *name, Args &&...args)
{
    return named(new W(std::forward<Args>(args)...), name);
}
